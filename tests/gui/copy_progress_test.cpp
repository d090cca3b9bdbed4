// The copy progress window and the windowed copier: the window shows after
// its delay with the copy's figures, "Annulla" stops the copier, a request
// that hides the window shows none, and a real copy goes through the worker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QProgressBar>
#include <QTimer>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/ProgramState.h"
#include "copy/qt/CopyProgressDialog.h"
#include "copy/qt/QtCopyJobView.h"
#include "copy/qt/QtFileCopier.h"
#include "platform/RecordingUi.h"
#include "support/TestFolder.h"

namespace {

// A mover that reports one file and then advances until it is cancelled
// (or 10 s pass), so the window is certainly up while it runs.
vt::CopyResult SlowMover(const std::vector<std::string>&, const std::string&, vt::Existing, vt::SharedProgress& p)
{
    p.Started(10 << 20, 1);
    p.FileStarted("/origine/film.avi", "/destinazione/film.avi");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!p.CancelRequested() && std::chrono::steady_clock::now() < until) {
        if (p.Snapshot().doneBytes < (5 << 20))
            p.Advanced(1 << 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    vt::CopyResult r;
    r.aborted = p.CancelRequested();
    return r;
}

TEST(CopyProgressWindow, ShowsTheCopyAndCancels)
{
    QWidget owner;
    vt::QtFileCopier copier(&owner, {}, 50, SlowMover);
    QString file, bytes;
    bool modal = true;
    copier.onDialogShown = [&](vt::CopyProgressDialog& box) {
        // Let the figures arrive, then press "Annulla".
        QTimer::singleShot(100, &box, [&] {
            box.Refresh();
            file = box.fileLabel()->text();
            bytes = box.bytesLabel()->text();
            modal = box.isModal() && box.isVisible();
            box.cancelButton()->click();
        });
    };
    const auto start = std::chrono::steady_clock::now();
    vt::CopyOutcome o = copier.Copy({"/origine/film.avi"}, "/destinazione", {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(o.aborted);
    EXPECT_FALSE(o.failed);
    EXPECT_FALSE(modal); // the main window stays usable
    EXPECT_EQ(file, QStringLiteral("film.avi"));
    EXPECT_EQ(bytes, QStringLiteral("5,0 MB di 10,0 MB"));
}

// Esc (or the close button) stops the copy only once the user says so.
TEST(CopyProgressWindow, EscapeAsksBeforeItStops)
{
    QWidget owner;
    vt::QtFileCopier copier(&owner, {}, 50, SlowMover);
    std::vector<bool> answers = {false, true};
    int asked = 0;
    bool stillRunning = false;
    copier.confirmStop = [&] { return answers[static_cast<std::size_t>(asked++)]; };
    copier.onDialogShown = [&](vt::CopyProgressDialog& box) {
        QTimer::singleShot(50, &box, [&] {
            static_cast<QDialog&>(box).reject(); // Esc, "No": the copy goes on
            stillRunning = box.isVisible() && box.cancelButton()->isEnabled();
            static_cast<QDialog&>(box).reject(); // Esc, "Sì"
        });
    };
    vt::CopyOutcome o = copier.Copy({"/origine/film.avi"}, "/destinazione", {});
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(stillRunning);
    EXPECT_TRUE(o.aborted);
}

TEST(CopyProgressWindow, HiddenRequestShowsNoWindow)
{
    QWidget owner;
    bool shown = false;
    auto quick = [](const std::vector<std::string>&, const std::string&, vt::Existing, vt::SharedProgress&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return vt::CopyResult{};
    };
    vt::QtFileCopier copier(&owner, {}, 10, quick);
    copier.onDialogShown = [&](vt::CopyProgressDialog& box) {
        shown = true;
        box.cancelButton()->click();
    };
    vt::CopyOutcome o = copier.Copy({"/a"}, "/b", vt::CopyRequest{false, false, nullptr});
    EXPECT_FALSE(shown);
    EXPECT_FALSE(o.aborted);
}

TEST(CopyProgressWindow, RealCopyThroughTheWorker)
{
    const std::filesystem::path dir = vt::test::FreshTestFolder("vt-qtcopy");
    std::filesystem::create_directories(dir / "d");
    std::ofstream(dir / "f.avi") << "contenuto";
    QWidget owner;
    vt::QtFileCopier copier(&owner);
    vt::CopyOutcome o = copier.Copy({(dir / "f.avi").string()}, (dir / "d").string(), {});
    EXPECT_FALSE(o.failed) << o.error;
    std::ifstream in(dir / "d/f.avi");
    std::string s;
    in >> s;
    EXPECT_EQ(s, "contenuto");
    o = copier.Copy({(dir / "manca").string()}, (dir / "d").string(), {});
    EXPECT_TRUE(o.failed);
    std::filesystem::remove_all(dir);
}

TEST(CopyProgressWindow, JobViewWritesTheControls)
{
    QTreeWidget listaSorg, ldest;
    ldest.setColumnCount(4);
    listaSorg.addTopLevelItem(new QTreeWidgetItem(QStringList{"film.avi"}));
    ldest.addTopLevelItem(new QTreeWidgetItem(QStringList{"VOL", "/d", "???", "???"}));
    QProgressBar bar;
    QLabel total;
    QPushButton start;
    vt::QtCopyJobView view({&listaSorg, &ldest, &bar, &total, &start});
    view.SetDestTexts(0, "00:01:02", "12,50");
    EXPECT_EQ(ldest.topLevelItem(0)->text(2), QStringLiteral("00:01:02"));
    EXPECT_EQ(ldest.topLevelItem(0)->text(3), QStringLiteral("12,50"));
    view.SetProgressMax(std::int64_t{6} << 31); // more than a bar's int holds
    view.SetProgressPosition(std::int64_t{3} << 31);
    EXPECT_NEAR(double(bar.value()) / bar.maximum(), 0.5, 0.01);
    view.SetTotalTime("00:00:05");
    EXPECT_EQ(total.text(), QStringLiteral("00:00:05"));
    // A running job leaves START COPIA pressable: a press says why nothing starts.
    view.SetStartEnabled(false);
    EXPECT_TRUE(start.isEnabled());
    EXPECT_EQ(start.toolTip(), QStringLiteral("Copia in corso"));
    view.SetEntryState(0, vt::kEntryCopied);
    EXPECT_FALSE(listaSorg.topLevelItem(0)->icon(0).isNull());
}

// A whole job through the windowed copier: the window says where the job
// stands and shows its total, stays from one request to the next, and the
// main window's TOTALE bar moves while a single large file is copied.
// "Annulla" pressed while the copier is already finishing (it no longer
// looks) still ends the job: the second destination is never touched, and
// the job says what was done, in a message and on the tab.
TEST(CopyProgressWindow, JobWindowShowsTheWholeJobAndALateCancelEndsIt)
{
    vt::ProgramState state;
    state.AddFileItem({"film.avi", 10 << 20, 0, "/origine", ".avi", 0});
    state.TotalBytes = 10 << 20;
    state.DestCount = 2;
    state.DestItems[0].Directory = "/nonesiste-A";
    state.DestItems[1].Directory = "/nonesiste-B";

    int requests = 0;
    std::atomic<bool> release{false};
    // Copies half the file, then waits for the test and finishes without
    // looking at the cancel again: a cancel during the last steps.
    auto mover = [&](const std::vector<std::string>&, const std::string&, vt::Existing, vt::SharedProgress& p) {
        ++requests;
        p.Started(10 << 20, 1);
        p.FileStarted("/origine/film.avi", "/nonesiste-A/film.avi");
        p.Advanced(5 << 20);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        p.Advanced(5 << 20);
        vt::CopyResult r;
        r.complete = true;
        return r;
    };
    QWidget owner;
    QTreeWidget listaSorg, ldest;
    ldest.setColumnCount(4);
    listaSorg.addTopLevelItem(new QTreeWidgetItem(QStringList{"film.avi"}));
    ldest.addTopLevelItem(new QTreeWidgetItem(QStringList{"", "/nonesiste-A", "", ""}));
    ldest.addTopLevelItem(new QTreeWidgetItem(QStringList{"", "/nonesiste-B", "", ""}));
    QProgressBar bar;
    QLabel total, summary;
    QPushButton start;
    vt::QtCopyJobView view({&listaSorg, &ldest, &bar, &total, &start, &summary});
    vt::RecordingUi ui;
    vt::CopyJobOptions options;
    options.vocal = false;

    QString place, jobBytes;
    int barDuringFile = -1, barMax = 0;
    {
        vt::QtFileCopier copier(&owner, {}, 30, mover);
        copier.onDialogShown = [&](vt::CopyProgressDialog& box) {
            QTimer::singleShot(300, &box, [&] {
                box.Refresh();
                place = box.placeLabel()->text();
                jobBytes = box.jobBytesLabel()->text();
                barDuringFile = bar.value();
                barMax = bar.maximum();
                box.cancelButton()->click();
                release = true;
            });
        };
        vt::CopyJobResult r = vt::RunCopyJob(state, state, options, view, ui, copier);
        EXPECT_TRUE(r.aborted);
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(place, QStringLiteral("Destinazione 1 di 2 - elemento 1 di 1"));
    EXPECT_EQ(jobBytes, QStringLiteral("5,0 MB di 20,0 MB"));
    EXPECT_NEAR(double(barDuringFile) / barMax, 0.25, 0.01); // 5 of 20 MB, inside the one file
    EXPECT_EQ(listaSorg.topLevelItem(0)->icon(0).isNull(), false);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_TRUE(ui.Messages()[0].starts_with("Copia interrotta")) << ui.Messages()[0];
    EXPECT_NE(ui.Messages()[0].find("Destinazione 2 di 2 (/nonesiste-B): non toccata"), std::string::npos);
    EXPECT_EQ(summary.text().toStdString(), ui.Messages()[0]);
    EXPECT_EQ(total.text(), QStringLiteral("?:??:??"));
}

} // namespace

// Every disk at once: the window shows one row per destination (file, bar,
// bytes, speed, state) and the whole job's bar, and follows a real copy to
// its end.
TEST(CopyProgressWindow, OneRowPerDestinationWhenEveryDiskIsWrittenAtOnce)
{
    const std::filesystem::path dir = vt::test::FreshTestFolder("vt-qttogether");
    for (const char* d : {"d1", "d2"})
        std::filesystem::create_directories(dir / d);
    std::ofstream(dir / "f.avi") << std::string(3 << 20, 'x');
    QWidget owner;
    // Slow writes, held until the rows were seen while the copy runs (a
    // starved machine would otherwise end the copy first), 10 s at most.
    std::atomic<bool> seen{false};
    const auto holdUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    vt::CopyTuning slow;
    slow.writeFault = [&](const std::string&, std::int64_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        while (!seen && std::chrono::steady_clock::now() < holdUntil)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    };
    slow.bufferBytes = 1 << 20;
    vt::QtFileCopier copier(&owner, slow, 0);
    vt::TogetherRequest request;
    request.sources = {(dir / "f.avi").string()};
    request.dests = {{(dir / "d1").string(), nullptr, {0}}, {(dir / "d2").string(), nullptr, {0}}};
    request.jobBytes = 2 * (3 << 20);
    int rowsWhileRunning = -1;
    copier.onDialogShown = [&](vt::CopyProgressDialog& d) {
        auto* poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, &d, [&d, poll, &rowsWhileRunning, &seen, holdUntil] {
            rowsWhileRunning = d.destList() ? d.destList()->topLevelItemCount() : 0;
            if (rowsWhileRunning == 2 || std::chrono::steady_clock::now() > holdUntil) {
                poll->stop();
                seen = true;
            }
        });
        poll->start(50);
    };
    int ended = 0;
    vt::TogetherSink sink;
    sink.event = [&](vt::TogetherEvent& e) { ended += e.kind == vt::TogetherEvent::Kind::EntryEnded; };
    EXPECT_FALSE(copier.CopyTogether(request, sink));
    EXPECT_EQ(ended, 2);
    ASSERT_NE(copier.dialog(), nullptr);
    QTreeWidget* rows = copier.dialog()->destList();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rowsWhileRunning, 2);
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* item = rows->topLevelItem(i);
        EXPECT_EQ(item->text(0).toStdString(), (dir / (i == 0 ? "d1" : "d2")).string());
        EXPECT_EQ(item->text(5), QStringLiteral("terminata"));
        auto* bar = qobject_cast<QProgressBar*>(rows->itemWidget(item, 2));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), 100);
    }
    EXPECT_EQ(copier.dialog()->placeLabel()->text(), QStringLiteral("Tutte le destinazioni insieme: 2 di 2 terminate"));
    EXPECT_EQ(copier.dialog()->jobBar()->value(), 100);

    // A destination waiting for its disk, one behind the others.
    vt::DestProgress waiting, behind;
    waiting.totalBytes = behind.totalBytes = 4 << 20;
    behind.state = vt::DestRun::Copying;
    behind.ownReads = true;
    behind.doneBytes = 1 << 20;
    behind.file = "/origine/film.avi";
    copier.dialog()->ShowDestinations({"/a", "/b"}, {waiting, behind}, {});
    EXPECT_EQ(rows->topLevelItem(0)->text(5), QStringLiteral("in attesa del suo disco"));
    EXPECT_EQ(rows->topLevelItem(1)->text(1), QStringLiteral("film.avi"));
    EXPECT_EQ(rows->topLevelItem(1)->text(5), QStringLiteral("in copia (rilegge l'origine)"));
    EXPECT_EQ(qobject_cast<QProgressBar*>(rows->itemWidget(rows->topLevelItem(1), 2))->value(), 25);
    std::filesystem::remove_all(dir);
}
