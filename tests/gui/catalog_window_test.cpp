#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/qt/MainWindow.h"
#include "archive/qt/ComparisonWindow.h"
#include "catalog/CatalogImport.h"
#include "catalog/StoredMedia.h"
#include "catalog/qt/CatalogWindow.h"
#include "media/MediaScan.h"
#include "media/qt/MediaTitleModel.h"
#include "media/qt/MediaTitlesWindow.h"
#include "platform/RecordingUi.h"
#include "platform/qt/QtUiServices.h"
#include "support/IdentifiedFolder.h"
#include "support/PgServer.h"
#include "support/TestFolder.h"
#include "support/TestSupport.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// A catalogue of two media, in the file the settings name: "Disco", a real
// folder of the test (plugged in), and "Sparito", whose disk is nowhere.
class CatalogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::FreshTestFolder("vt_gui_catalog");
        // "Disco" must be found plugged in by its disk's identity.
        if (std::string why; !test::MakeIdentifiable(dir + "Disco", disco, why))
            GTEST_SKIP() << why;
        fs::create_directories(dir + "Disco/Sub");
        fs::create_directories(dir + "Nuovi");
        for (const char* f : {"Disco/L'Été.avi", "Disco/Sub/Brazil.avi", "Nuovi/L'Été [DVD].avi", "Nuovi/Dune.avi"}) {
            // Selecting a row reads its header: a whole one, of zeros.
            std::ofstream(dir + f) << std::string(100, '\0');
            test::SetLocalDate(dir + f, 2009, 9, 14);
        }
        // Not the per-user default: the window must use the setting.
        setenv("XDG_DATA_HOME", (dir + "data").c_str(), 1);
        catalogFile = dir + "cat/catalogo.sqlite";
        {
            Catalog cat(catalogFile, CatalogOpen::CreateIfMissing);
            MediaState media;
            WalkFlags walk;
            RecordingUi quiet;
            ASSERT_TRUE(ScanMedium(media, walk, FilmArchive{}, dir + "Disco/", quiet, {false, {}}));
            media.MediaPath = dir + "Disco/";
            StoreScan(cat, media);
            CatalogMedium gone;
            gone.label = "Sparito";
            gone.volume = "uuid:non-collegato";
            gone.volumePath = "/";
            gone.path = "/media/sparito/";
            TMediaTitle t{"Zorro.avi", "0,0001", "14-09-2009", "/media/sparito/Film/", "-", "-"};
            cat.AddMedium(gone, {{t, 100}});
        }
        form = CreateMainWindow(ui, dir);
        form->EDCATPOS->SetPath(catalogFile);
        w = form->catalogWindow;
        form->mediaTitlesWindow->spawn = [this](const PlayerCommand& c) { spawned.push_back(c); };
    }
    void TearDown() override
    {
        form.reset();
        disco.reset();
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir);
    }
    // Runs `inside` while the catalogue window is shown from the media menu.
    template <class F>
    void InCatalogWindow(F inside)
    {
        bool ran = false;
        QTimer::singleShot(0, w, [&] {
            ran = true;
            inside();
            w->reject();
        });
        form->PUMHDCATALOG->trigger();
        EXPECT_TRUE(ran);
    }
    QStringList Column(QTreeWidget* list, int c) const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
    void SelectMedium(const QString& label)
    {
        for (int i = 0; i < w->LVCATMEDIA->topLevelItemCount(); ++i)
            if (w->LVCATMEDIA->topLevelItem(i)->text(kCatLabel) == label)
                w->LVCATMEDIA->setCurrentItem(w->LVCATMEDIA->topLevelItem(i));
    }

    std::string dir, catalogFile;
    std::unique_ptr<test::RealDisk> disco; // mounted at "Disco" where the test folder's disk has no identity
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
    CatalogWindow* w = nullptr;
    std::vector<PlayerCommand> spawned;
};

} // namespace

TEST_F(CatalogWindowTest, MediaPluggedInSearchEditAndRemove)
{
    InCatalogWindow([&] {
        EXPECT_EQ(Column(w->LVCATMEDIA, kCatLabel), (QStringList{"Disco", "Sparito"}));
        EXPECT_EQ(Column(w->LVCATMEDIA, kCatTitles), (QStringList{"2", "1"}));
        EXPECT_TRUE(w->LVCATMEDIA->topLevelItem(0)->text(kCatPlugged).startsWith("Sì ("));
        EXPECT_EQ(w->LVCATMEDIA->topLevelItem(1)->text(kCatPlugged), "No");
        EXPECT_TRUE(w->LBCATSTATUS->text().contains(PathToQ(catalogFile)));
        EXPECT_FALSE(w->SBCATOPEN->isEnabled()); // no medium chosen yet

        // Results as the text is typed: case and accents do not count.
        w->EDCATFIND->setText("ete");
        EXPECT_EQ(Column(w->LVCATFIND, 0), (QStringList{"L'Été.avi"}));
        EXPECT_EQ(Column(w->LVCATFIND, 1), (QStringList{"Disco"}));
        w->EDCATFIND->setText("zo");
        EXPECT_EQ(Column(w->LVCATFIND, 1), (QStringList{"Sparito"}));
        w->EDCATFIND->setText("nessuno");
        EXPECT_EQ(w->LVCATFIND->topLevelItemCount(), 0);
        EXPECT_EQ(w->LBCATSTATUS->text(), "0 titoli trovati");

        // Choosing a title found chooses its medium.
        w->EDCATFIND->setText("zorro");
        w->LVCATFIND->setCurrentItem(w->LVCATFIND->topLevelItem(0));
        EXPECT_EQ(w->SelectedLabel(), "Sparito");
        EXPECT_TRUE(w->SBCATOPEN->isEnabled());

        // Label and note; a label of another medium is refused.
        w->EDCATLABEL->setText("Disco vecchio");
        w->EDCATNOTE->setText("nel cassetto");
        w->SBCATEDIT->click();
        EXPECT_EQ(Column(w->LVCATMEDIA, kCatLabel), (QStringList{"Disco", "Disco vecchio"}));
        EXPECT_EQ(w->LVCATMEDIA->topLevelItem(1)->text(kCatNote), "nel cassetto");
        EXPECT_EQ(w->SelectedLabel(), "Disco vecchio");
        w->EDCATLABEL->setText("Disco");
        w->SBCATEDIT->click();
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_NE(ui.Messages().back().find("già di un altro media"), std::string::npos);

        // Removing asks first: No keeps it, Yes removes it and its titles.
        w->SBCATDEL->click();
        EXPECT_EQ(w->LVCATMEDIA->topLevelItemCount(), 2);
        ui.replies = {true};
        w->SBCATDEL->click();
        EXPECT_EQ(ui.Count("confirm"), 2);
        EXPECT_NE(ui.events.back().text.find("\"Disco vecchio\" e i suoi 1 titoli"), std::string::npos);
        EXPECT_EQ(Column(w->LVCATMEDIA, kCatLabel), (QStringList{"Disco"}));
        EXPECT_EQ(w->LVCATFIND->topLevelItemCount(), 0); // the search is run again
    });
    EXPECT_FALSE(fs::exists(dir + "data/vantaro/catalogo.sqlite"));

    // "Salva nel catalogo" stores into the same file.
    ProgramState& s = form->state();
    s.MediaPath = dir + "Nuovi/";
    ASSERT_TRUE(ScanMedium(s, s, s.FilmArchive, s.MediaPath, ui, {false, {}}));
    MediaTitlesWindow* f5 = form->mediaTitlesWindow;
    QTimer::singleShot(0, f5, [&] {
        f5->SBCATSAVE->click();
        f5->reject();
    });
    f5->ShowAfterScan();
    EXPECT_EQ(ui.Messages().back().rfind("Salvato nel catalogo come \"Nuovi\": 2 titoli", 0), 0u);
    EXPECT_EQ(Catalog(catalogFile).ListMedia().size(), 2u);
    EXPECT_FALSE(fs::exists(dir + "data/vantaro/catalogo.sqlite"));
}

// "Apri nella lista titoli": the stored titles in the media list, the media
// check enabled; PLAY from a disk that is plugged in, a message naming the
// disk that is not.
TEST_F(CatalogWindowTest, OpenedInTheTitleListAndPlayed)
{
    MediaTitlesWindow* f5 = form->mediaTitlesWindow;
    auto openAndPlay = [&](const QString& label) {
        QTimer::singleShot(0, f5, [&] {
            EXPECT_FALSE(f5->SBCATSAVE->isEnabled());
            f5->LVSUC->selectionModel()->select(f5->model->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            f5->SBHDPLAY->click();
            f5->reject();
        });
        SelectMedium(label);
        w->SBCATOPEN->click();
    };
    InCatalogWindow([&] { openAndPlay("Sparito"); });
    EXPECT_EQ(f5->StatusPanel1->text(), "Dal catalogo: \"Sparito\", non collegato");
    EXPECT_TRUE(spawned.empty());
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_NE(ui.Messages().back().find("\"Sparito\" non è collegato"), std::string::npos);
    EXPECT_TRUE(form->PUMHDTEST->isEnabled());
    ASSERT_EQ(form->state().MediaTitles.size(), 1u);

    InCatalogWindow([&] { openAndPlay("Disco"); });
    EXPECT_TRUE(f5->StatusPanel1->text().startsWith("Dal catalogo: \"Disco\", collegato in "));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_TRUE(fs::exists(spawned[0].args.back()));
}

// CANCELLA stays disabled on the list of a medium that is not plugged in,
// and its tooltip says why; on a medium plugged in it acts.
TEST_F(CatalogWindowTest, DeleteDisabledWhileTheMediumIsNotPluggedIn)
{
    MediaTitlesWindow* f5 = form->mediaTitlesWindow;
    bool enabled = true;
    QString tip;
    auto openAndSelect = [&](const QString& label) {
        InCatalogWindow([&] {
            QTimer::singleShot(0, f5, [&] {
                f5->LVSUC->selectionModel()->select(f5->model->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                EXPECT_TRUE(f5->SBHDPLAY->isEnabled());
                enabled = f5->SBHDDEL->isEnabled();
                tip = f5->SBHDDEL->toolTip();
                f5->reject();
            });
            SelectMedium(label);
            w->SBCATOPEN->click();
        });
    };
    openAndSelect("Sparito");
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(tip.contains("\"Sparito\" non è collegato")) << tip.toStdString();
    openAndSelect("Disco");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(tip, "Preview Filmato / Musica");
}

// "Controlla su Catalogo": the folder's files against every catalogued
// title, with the label of the disk in the comparison window.
TEST_F(CatalogWindowTest, CheckAgainstTheCatalogue)
{
    MainWindow& f = *form;
    f.CBXTIPOCONTR->setCurrentIndex(1);
    f.CBDBRIS->setChecked(false);
    f.SLV1->SetFolder(dir + "Nuovi");
    f.PUMHDCATTEST->trigger();
    ASSERT_TRUE(ui.Messages().empty()) << ui.Messages()[0];
    const int ete = f.SLV1->model().RowOf("L'Été [DVD].avi");
    EXPECT_EQ(f.SLV1->StateImage(ete), kOutcomeMediaEqual);
    EXPECT_EQ(f.SLV1->StateImage(f.SLV1->model().RowOf("Dune.avi")), kOutcomeMissing);
    EXPECT_TRUE(f.SLV1->Selected(f.SLV1->model().RowOf("Dune.avi")));

    // A differing copy shows up in the comparison with its disk's label.
    std::ofstream(dir + "Nuovi/Brazil.avi") << std::string(200, '\0');
    test::SetLocalDate(dir + "Nuovi/Brazil.avi", 2009, 9, 14);
    f.SLV1->SetFolder(dir + "Nuovi");
    f.PUMHDCATTEST->trigger();
    ComparisonWindow& c = *f.comparisonWindow;
    EXPECT_TRUE(f.SBDBLIST->isEnabled()); // no film archive needed to see it
    ASSERT_EQ(c.LISTATITDB->topLevelItemCount(), 1);
    EXPECT_EQ(c.LISTATITDB->headerItem()->text(9), "Media");
    EXPECT_FALSE(c.LISTATITDB->isColumnHidden(9));
    EXPECT_EQ(c.LISTATITDB->topLevelItem(0)->text(9), "Disco");
    EXPECT_EQ(c.LISTATITDB->topLevelItem(0)->text(2), "Brazil.avi");
    // PLAY Media plays the catalogued file, on its disk.
    c.LISTATITDB->setCurrentItem(c.LISTATITDB->topLevelItem(0));
    std::vector<std::string> played;
    f.PlayerSpawner = [&](const PlayerCommand& cmd) { played.push_back(cmd.args.back()); };
    c.SBHDPLAY->click();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(fs::canonical(played[0]), fs::canonical(dir + "Disco/Sub/Brazil.avi"));

    // The media check has no such column.
    f.state().MediaTitles = {};
    f.PUMHDTEST->setEnabled(true);
    f.PUMHDTEST->trigger();
    EXPECT_TRUE(c.LISTATITDB->isColumnHidden(9));
}

// A file that is not a catalogue: an error naming it, no window, the file
// as it was.
TEST_F(CatalogWindowTest, ForeignFileRefused)
{
    const std::string foreign = dir + "note.sqlite";
    std::ofstream(foreign) << "appunti, non un catalogo";
    form->EDCATPOS->SetPath(foreign);
    bool shown = false;
    QTimer::singleShot(0, w, [&] {
        shown = w->isVisible();
        w->reject();
    });
    form->PUMHDCATALOG->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find(foreign), std::string::npos);
    std::ifstream in(foreign);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "appunti, non un catalogo");
    ui.events.clear();
    form->PUMHDCATTEST->trigger();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find(foreign), std::string::npos);
}

// The same catalogue on a shared server, its address typed in the Setting
// tab: the window shows it as it showed the file, with the address in its
// status line.
TEST_F(CatalogWindowTest, SharedServerTypedInTheSettingTab)
{
    VT_PG_OR_SKIP(uri);
    {
        Catalog file(catalogFile), server(uri, CatalogOpen::CreateIfMissing);
        ImportCatalog(file, server);
    }
    form->SBSAVE->setEnabled(false);
    form->EDCATPOS->setText(QString::fromStdString(uri));
    emit form->EDCATPOS->textEdited(form->EDCATPOS->text());
    EXPECT_TRUE(form->SBSAVE->isEnabled());
    EXPECT_EQ(form->CatalogPath(), uri);
    InCatalogWindow([&] {
        EXPECT_EQ(Column(w->LVCATMEDIA, kCatLabel), (QStringList{"Disco", "Sparito"}));
        EXPECT_TRUE(w->LVCATMEDIA->topLevelItem(0)->text(kCatPlugged).startsWith("Sì ("));
        EXPECT_TRUE(w->LBCATSTATUS->text().contains(QString::fromStdString(uri)));
        w->EDCATFIND->setText("ete");
        EXPECT_EQ(Column(w->LVCATFIND, 0), (QStringList{"L'Été.avi"}));
    });
}

TEST_F(CatalogWindowTest, FiltersOnWhatIsInsideTheTitles)
{
    {
        Catalog cat(catalogFile);
        CatalogMedium m;
        m.label = "Film";
        m.volume = "uuid:film";
        m.volumePath = "/";
        m.path = "/media/film/";
        std::vector<CatalogTitleInput> in;
        const struct {
            const char* name;
            const char* ris;
            double minutes;
            const char* audio;
        } films[] = {{"Alien.mkv", "1920 x 800", 117, "eng"}, {"Ran.avi", "720 x 576", 160, "ita"}};
        for (const auto& f : films) {
            TMediaTitle t{f.name, "700", "14-09-2009", "/media/film/", "-", f.ris};
            auto d = std::make_shared<MediaDetails>();
            d->read = true;
            d->duration = f.minutes * 60;
            d->videoCodec = "h264";
            d->audio = {{"ac3", 6, f.audio}};
            t.Details = d;
            in.push_back({t, 700000000});
        }
        cat.AddMedium(m, in);
    }
    InCatalogWindow([&] {
        // A filter alone lists what passes it; titles with nothing read pass none.
        w->EDCATAUDIO->setText("ita");
        EXPECT_EQ(Column(w->LVCATFIND, 0), (QStringList{"Ran.avi"}));
        EXPECT_EQ(w->LVCATFIND->topLevelItem(0)->text(kColDurata), "2:40:00");
        EXPECT_EQ(w->LVCATFIND->topLevelItem(0)->text(kColAudio), "ac3 5.1 ita");
        w->CBCATNOAUDIO->setChecked(true);
        EXPECT_EQ(Column(w->LVCATFIND, 0), (QStringList{"Alien.mkv"}));
        w->CBCATNOAUDIO->setChecked(false);
        w->EDCATAUDIO->clear();
        w->EDCATMAXH->setValue(576);
        EXPECT_EQ(Column(w->LVCATFIND, 0), (QStringList{"Ran.avi"}));
        w->EDCATMAXH->setValue(0);
        // With the words: both must hold.
        w->EDCATFIND->setText("alien");
        w->EDCATSHORTER->setText("2h");
        EXPECT_EQ(Column(w->LVCATFIND, 0), (QStringList{"Alien.mkv"}));
        w->EDCATSHORTER->setText("1h");
        EXPECT_EQ(w->LVCATFIND->topLevelItemCount(), 0);
        w->EDCATSHORTER->setText("1x"); // not a length: left out
        EXPECT_EQ(Column(w->LVCATFIND, 0), (QStringList{"Alien.mkv"}));
    });
}
