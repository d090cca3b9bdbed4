// The main window's copy tab: the copy list's sources, the destinations
// with their progress, the copy options, and START COPIA.
#include "app/qt/MainWindow.h"
#include "app/qt/MainWindowParts.h"

#include <chrono>

#include "copy/ChecksumFile.h"
#include "copy/CopyPlan.h"
#include "copy/DestProblems.h"

namespace vt {

using namespace mainwindow;

// Adds the "Copia Files" page to PageControl1, so PageControl1 must exist before this runs, and
// creates the copy controls under the object names the rest of the program uses. The counters
// start at "0" and "0:00:00" until a job writes them.
void MainWindow::BuildCopyTab()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Copia Files"));
    auto* v = new QVBoxLayout(ScrolledPage(TabSheet2));
    v->setContentsMargins(4, 4, 4, 4);

    auto* top = new QHBoxLayout;
    auto* counters = new QGridLayout;
    NFDC = MakeLabel(TabSheet2, QStringLiteral("0"), QStringLiteral("NFDC"));
    MBDC = MakeLabel(TabSheet2, QStringLiteral("0"), QStringLiteral("MBDC"));
    TPASSATO = MakeLabel(TabSheet2, QStringLiteral("0:00:00"), QStringLiteral("TPASSATO"));
    counters->addWidget(new QLabel(QStringLiteral("Files da copiare : "), TabSheet2), 0, 0, Qt::AlignRight);
    counters->addWidget(NFDC, 0, 1);
    counters->addWidget(new QLabel(QStringLiteral("Dim. da copiare : "), TabSheet2), 1, 0, Qt::AlignRight);
    counters->addWidget(MBDC, 1, 1);
    counters->addWidget(new QLabel(QStringLiteral("Tempo totale : "), TabSheet2), 2, 0, Qt::AlignRight);
    counters->addWidget(TPASSATO, 2, 1);
    top->addStretch(1);
    top->addLayout(counters);
    top->addSpacing(16);
    auto* startBox = new QVBoxLayout;
    SBCOPIA = MakeSpeedButton(TabSheet2, "SBCOPIA", VtIcon("copy"), QString(), QStringLiteral("START COPIA"));
    SBCOPIA->setAutoRaise(false);
    SBCOPIA->setIconSize(QSize(24, 24));
    QFont bold = SBCOPIA->font();
    bold.setBold(true);
    SBCOPIA->setFont(bold);
    SBCOPIA->setMinimumSize(150, 36);
    startBox->addWidget(SBCOPIA);
    CBTOGETHER = MakeCheckBox(TabSheet2, QStringLiteral("Tutte le destinazioni insieme"), QStringLiteral("CBTOGETHER"));
    CBTOGETHER->setToolTip(QStringLiteral("Scrive su tutti i dischi di destinazione nello stesso tempo, leggendo "
                                          "l'origine una volta sola; le destinazioni sullo stesso disco restano "
                                          "una dopo l'altra"));
    startBox->addWidget(CBTOGETHER);
    STTIPOCOPIA = MakeLabel(TabSheet2, QStringLiteral("Invoca API File per File"), QStringLiteral("STTIPOCOPIA"));
    STTIPOCOPIA->setAlignment(Qt::AlignCenter);
    STTIPOCOPIA->setStyleSheet(QStringLiteral("color: blue;"));
    startBox->addWidget(STTIPOCOPIA);
    CBHIDEAPI = MakeCheckBox(TabSheet2, QStringLiteral("Nascondi finestra API"), QStringLiteral("CBHIDEAPI"));
    startBox->addWidget(CBHIDEAPI);
    // Saved with the settings (lines 15 and 16), though they sit here,
    // beside the copy they change.
    CBVERIFY = MakeCheckBox(TabSheet2, QStringLiteral("Verifica copia"), QStringLiteral("CBVERIFY"));
    CBVERIFY->setToolTip(QStringLiteral("Ogni file copiato è riletto dal disco e confrontato con l'originale "
                                        "prima di ricevere il suo nome"));
    startBox->addWidget(CBVERIFY);
    CBCHECKSUM = MakeCheckBox(TabSheet2, QStringLiteral("File dei checksum (vantaro.xxh128)"), QStringLiteral("CBCHECKSUM"));
    CBCHECKSUM->setToolTip(QStringLiteral("Scrive in ogni destinazione il file vantaro.xxh128, "
                                          "verificabile in seguito con xxhsum -c"));
    startBox->addWidget(CBCHECKSUM);
    CBWINNAMES = MakeCheckBox(TabSheet2, QStringLiteral("Nomi compatibili Windows"), QStringLiteral("CBWINNAMES"));
    CBWINNAMES->setToolTip(QStringLiteral("Su dischi exFAT, FAT e NTFS i nomi che il disco rifiuta (\"Alien: Covenant.avi\") "
                                          "sono copiati con un nome simile (\"Alien - Covenant.avi\"), mai al posto di un "
                                          "file già presente"));
    startBox->addWidget(CBWINNAMES);
    // Saved with the settings (line 22); read when films are added.
    CBSIDECARS = MakeCheckBox(TabSheet2, QStringLiteral("Porta con sé i file collegati"), QStringLiteral("CBSIDECARS"));
    CBSIDECARS->setChecked(true);
    CBSIDECARS->setToolTip(QStringLiteral("Un film aggiunto alla lista porta con sé i sottotitoli, il .nfo e le "
                                          "immagini con il suo nome (\"Film.ita.srt\", \"Film-poster.jpg\")"));
    startBox->addWidget(CBSIDECARS);
    top->addLayout(startBox);
    v->addLayout(top);

    auto* lists = new QHBoxLayout;
    auto* srcBox = new QVBoxLayout;
    auto* srcCaption = MakeLabel(TabSheet2, QStringLiteral("Sorgenti"));
    srcCaption->setAlignment(Qt::AlignCenter);
    srcBox->addWidget(srcCaption);
    // Column 1 holds sizes, so its header is right-aligned to match the numbers under it.
    LISTASORG = MakeListView(TabSheet2, "LISTASORG",
                             {QStringLiteral("Nome File"), QStringLiteral("Dimensione"), QStringLiteral("Data")}, false);
    LISTASORG->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    LISTASORG->header()->resizeSection(0, 300);
    srcBox->addWidget(LISTASORG);
    auto* dstBox = new QVBoxLayout;
    auto* dstHead = new QHBoxLayout;
    auto* dstCaption = MakeLabel(TabSheet2, QStringLiteral("Destinazioni"));
    dstCaption->setAlignment(Qt::AlignCenter);
    dstHead->addWidget(dstCaption, 1);
    SBVERIFICA = MakeSpeedButton(TabSheet2, "SBVERIFICA", VtIcon("db_check"),
                                 QStringLiteral("Rilegge dal disco i file della destinazione selezionata e li "
                                                "confronta con il suo file dei checksum (vantaro.xxh128)"),
                                 QStringLiteral("Verifica checksum"));
    SBVERIFICA->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dstHead->addWidget(SBVERIFICA);
    dstBox->addLayout(dstHead);
    // The top-level rows are read by position: SBVERIFICAClick takes a row's index as the index
    // into state_.DestItems, so rows must stay in the order of that list.
    LDEST = MakeListView(TabSheet2, "LDEST",
                         {QStringLiteral("Volume"), QStringLiteral("Directory"), QStringLiteral("Tempo"),
                          QStringLiteral("MB/s")},
                         false);
    LDEST->header()->resizeSection(1, 220);
    dstBox->addWidget(LDEST);
    lists->addLayout(srcBox, 3);
    lists->addLayout(dstBox, 2);
    v->addLayout(lists, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("TOTALE"), TabSheet2));
    // The range 0..100 makes the bar a percentage. Its own text is hidden because P100TOT shows
    // the same value as "N%".
    PBTOT = new QProgressBar(TabSheet2);
    PBTOT->setObjectName(QStringLiteral("PBTOT"));
    PBTOT->setTextVisible(false);
    PBTOT->setRange(0, 100);
    PBTOT->setValue(0);
    bottom->addWidget(PBTOT, 1);
    P100TOT = MakeLabel(TabSheet2, QStringLiteral("0%"), QStringLiteral("P100TOT"));
    bottom->addWidget(P100TOT);
    v->addLayout(bottom);
    // The label keeps the last job's summary and also serves as the live status line of the
    // checksum check. It is selectable so its text can be copied.
    LRIEPILOGO = MakeLabel(TabSheet2, QString(), QStringLiteral("LRIEPILOGO"));
    LRIEPILOGO->setWordWrap(true);
    LRIEPILOGO->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(LRIEPILOGO);
    // What did not reach a destination in the last job, one row each; shown
    // only when there is something in it.
    LNONCOPIATI = MakeListView(TabSheet2, "LNONCOPIATI",
                               {QStringLiteral("File non copiato"), QStringLiteral("Destinazione"),
                                QStringLiteral("Motivo")},
                               false);
    LNONCOPIATI->header()->resizeSection(0, 320);
    LNONCOPIATI->header()->resizeSection(1, 200);
    LNONCOPIATI->setMaximumHeight(120);
    // The list starts hidden, and SBCOPIAClick empties and hides it again before each job, so old
    // failures never mix with new ones.
    LNONCOPIATI->hide();
    v->addWidget(LNONCOPIATI);
}

// The button runs planning, a single question about destination problems, and then the job itself.
// All of this happens inside this call, with the copier on the stack, so the call returns only
// when the job ends.
void MainWindow::SBCOPIAClick()
{
    // One job at a time: a press while one runs says so and shows its window.
    if (state_.CopyRunning) {
        ui_.ShowWarning(kCopyAlreadyRunningText);
        if (runningCopier_)
            runningCopier_->ShowWindow();
        return;
    }
    // The disks as they are now: the faces and the question agree.
    MeasureDestsAgain(state_);
    ShowFileList();
    // The job works on its own copy of the two lists: the window stays
    // usable meanwhile, and nothing done in it changes the running job.
    const SelectionState lists = state_;
    // What a destination cannot take (room, names, sizes) is asked about
    // once, before any byte is written.
    PlanOptions planOptions;
    planOptions.lookAlikeNames = CBWINNAMES->isChecked();
    JobPlan plan;
    {
        BusyCursor busy(ui_);
        plan = PlanCopyJob(lists, planOptions);
    }
    // The space problems come first and the plan's problems (names, sizes) are appended, so
    // DecideOnDestProblems sees both in one list and asks once.
    std::vector<DestProblem> problems = SpaceProblems(lists, MINMB->value(), ItalianFormat());
    for (auto& p : PlanProblems(plan))
        problems.push_back(std::move(p));
    const CopyDecision decision = DecideOnDestProblems(lists, problems, ui_);
    // When the user declines, nothing is written and the previous job's failure list stays on
    // screen.
    if (!decision.go)
        return;
    LNONCOPIATI->clear();
    LNONCOPIATI->hide();
    // The view gets the controls it writes progress into: sources, destinations, the bar, the
    // elapsed time, the button, the summary, the percentage and the failure list.
    QtCopyJobView view({LISTASORG, LDEST, PBTOT, TPASSATO, SBCOPIA, LRIEPILOGO, P100TOT, LNONCOPIATI});
    QtFileCopier copier(this);
    copier.confirmStop = [this] { return ui_.Confirm(MsgIcon::Warning, kStopCopyQuestion); };
    // The lambda captures the copier by reference. That is valid because the view and the copier
    // both live on this stack frame until RunCopyJob returns.
    view.onFailure = [&copier](const CopyFailureRow& f) { copier.AddFailure(f); };
    CopyJobOptions opt;
    opt.skipExisting = RBSKIPFILE->isChecked();
    opt.hideApi = CBHIDEAPI->isChecked();
    opt.vocal = VOCAL->isChecked();
    opt.programFolder = state_.ProgramFolder;
    opt.verify = CBVERIFY->isChecked();
    // When the box is clear, checksumFile stays empty and no checksum file is asked for.
    if (CBCHECKSUM->isChecked())
        opt.checksumFile = kChecksumFileName;
    // These are the destinations the user chose to leave out in the problem dialog.
    opt.leftOut = decision.leftOut;
    opt.together = CBTOGETHER->isChecked();
    // The options point at the local plan, so the pointer is valid only for the duration of
    // RunCopyJob below.
    opt.plan = &plan;
    // Verification is disabled while the job runs. SBVERIFICAClick also beeps and refuses while
    // state_.CopyRunning is set.
    SBVERIFICA->setEnabled(false);
    // The guard's destructor clears runningCopier_ and re-enables SBVERIFICA on every exit from
    // this method, including an exception from RunCopyJob. This keeps the pointer from outliving
    // the stack copier.
    struct Running {
        MainWindow* w;
        ~Running()
        {
            w->runningCopier_ = nullptr;
            w->SBVERIFICA->setEnabled(true);
        }
    } running{this};
    runningCopier_ = &copier;
    // The job receives the live state_ together with the snapshot `lists`, so changes made in the
    // window during the job do not reach the lists the job works on.
    RunCopyJob(state_, lists, opt, view, ui_, copier);
}

namespace {

// The check of a destination on the GUI thread: the summary line shows the
// file and the read speed, the window stays alive between chunks, and a
// second click on the button, or closing the window, stops it.
class WindowCheck : public CountingCheckMonitor {
public:
    // The monitor keeps references to the stop and closing flags and reads them live. The flags
    // must therefore outlive it; here they are the members verifyStop_ and state_.Closing.
    WindowCheck(UiServices& ui, QLabel* status, const std::string& folder, const bool& stop, const bool& closing)
        : ui_(ui), status_(status), folder_(folder), stop_(stop), closing_(closing)
    {
    }
    // Either a second click, which sets verifyStop_, or closing the window ends the check at its
    // next poll.
    bool CancelRequested() override { return stop_ || closing_; }

private:
    // A new file always refreshes the line; otherwise refreshes are limited to one per 100 ms. For
    // example, calls at 0, 40, 90 and 130 ms on the same file refresh at 0 and 130.
    void Progressed(bool newFile) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (!newFile && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        std::string text = "Verifica di " + folder_ + ": " + File();
        if (const std::string speed = SpeedText(ItalianFormat()); !speed.empty())
            text += "  " + speed;
        status_->setText(PathToQ(text));
        // The check runs on the GUI thread, so processing events here is what lets the second
        // click and the close event reach the flags that CancelRequested reads.
        ui_.ProcessEvents();
    }

    UiServices& ui_;
    QLabel* status_;
    std::string folder_;
    const bool& stop_;
    const bool& closing_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace

// The same button starts a check and, while one runs, asks it to stop. It does nothing but beep
// while a copy job runs.
void MainWindow::SBVERIFICAClick()
{
    if (verifyRunning_) {
        verifyStop_ = true;
        return;
    }
    if (state_.CopyRunning) {
        ui_.Beep();
        return;
    }
    QTreeWidgetItem* item = LDEST->currentItem();
    // With no current item the row is -1, and any row at or beyond DestCount is also refused, so
    // DestItems is only indexed in range.
    const int row = item ? LDEST->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= state_.DestCount) {
        ui_.ShowWarning("Selezionare nella lista la destinazione da verificare");
        return;
    }
    const std::string folder = state_.DestItems[static_cast<std::size_t>(row)].Directory;
    FolderCheck c;
    {
        // verifyStop_ is reset at each start so a stop left over from an earlier check cannot
        // cancel this one.
        verifyRunning_ = true;
        verifyStop_ = false;
        SBCOPIA->setEnabled(false);
        SBVERIFICA->setText(QStringLiteral("Interrompi verifica"));
        // Restore resets the flag, re-enables START COPIA and restores the caption on every exit
        // from the block. This includes an exception from VideoTypesSetting, which throws
        // PlatformError when the setting holds no extension.
        struct Restore {
            MainWindow* w;
            ~Restore()
            {
                w->verifyRunning_ = false;
                w->SBCOPIA->setEnabled(true);
                w->SBVERIFICA->setText(QStringLiteral("Verifica checksum"));
            }
        } restore{this};
        // The busy cursor is declared after Restore, so it is released before the button is
        // restored.
        BusyCursor busy(ui_);
        WindowCheck monitor(ui_, LRIEPILOGO, folder, verifyStop_, state_.Closing);
        // The video types are read once and captured by value, so edits to the setting during the
        // check do not change which files it looks at.
        c = CheckFolder(folder, kChecksumFileName, monitor,
                        [types = VideoTypesSetting()](std::string_view n) { return types.Matches(n); });
    }
    // When the window is closing, the result is neither shown nor reported.
    if (state_.Closing)
        return;
    const std::string text = FolderCheckText(folder, kChecksumFileName, c);
    LRIEPILOGO->setText(PathToQ(text));
    // A check error gets an error box, a fully passing check gets an information box, and any
    // other outcome gets a warning. In every case the same text stays in LRIEPILOGO.
    if (!c.error.empty())
        ui_.ShowError(text);
    else if (c.AllOk())
        ui_.ShowInfo(text);
    else
        ui_.ShowWarning(text);
}

} // namespace vt
