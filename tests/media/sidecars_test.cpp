/*
 * Tests the sidecar rules and their users. SortOutSidecars splits a folder's names into films,
 * each with its sidecars, and orphans, given the video and sidecar types. Renames, language codes
 * and the nearest-film guess for orphans are built from it. The later tests go through ScanMedium,
 * AddSelectedFiles with BuildFileListView, and DeleteMediaTitle on real files in a TempTree.
 * Environment variables are redirected into the tree and restored afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../selection/TempTree.h"
#include "app/ProgramState.h"
#include "media/MediaScan.h"
#include "media/Sidecars.h"
#include "platform/Error.h"
#include "platform/RecordingUi.h"
#include "selection/CopyList.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

struct FolderCase {
    const char* what;
    std::vector<std::string> names;
    // "film: sidecar sidecar", one per film that has any
    std::vector<std::string> owned;
    std::vector<std::string> orphans;
};

// films and sidecars are parallel vectors sharing an index. Films without sidecars are left out,
// so a folder with none gives an empty list.
std::vector<std::string> Owned(const FolderSidecars& f)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < f.films.size(); ++i) {
        if (f.sidecars[i].empty())
            continue;
        std::string line = f.films[i] + ":";
        for (const auto& s : f.sidecars[i])
            line += " " + s;
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST(Sidecars, RealWorldFoldersSortOut)
{
    // A sidecar is a film's stem followed by a tag, such as a language, forced, sdh or cc, or by
    // "-poster" and the like, ending in a sidecar extension. A longer film stem wins over a
    // shorter one, so CD parts keep their own files. Names that only share a prefix, or carry a
    // word that is not a tag, become orphans. Video files and other types are neither sidecars nor
    // orphans.
    const std::vector<FolderCase> cases = {
        {"tags, languages in every form, pictures and nfo",
         {"Film.avi", "Film.srt", "Film.it.srt", "Film.ita.forced.srt", "Film.English.srt", "Film.italiano.sdh.ass",
          "Film.nfo", "Film-poster.jpg", "Film-fanart.jpg", "Film.jpg", "Film.pt.cc.vtt"},
         {"Film.avi: Film-fanart.jpg Film-poster.jpg Film.English.srt Film.it.srt Film.ita.forced.srt "
          "Film.italiano.sdh.ass Film.jpg Film.nfo Film.pt.cc.vtt Film.srt"},
         {}},
        {"idx and sub travel as a pair",
         {"Film.avi", "Film.idx", "Film.sub", "Film.eng.idx", "Film.eng.sub"},
         {"Film.avi: Film.eng.idx Film.eng.sub Film.idx Film.sub"},
         {}},
        {"names that merely start alike stay apart",
         {"Alien.avi", "Alien 2.avi", "Alien.srt", "Alien 2.srt", "Alien 2.ita.srt", "Aliens.srt"},
         {"Alien.avi: Alien.srt", "Alien 2.avi: Alien 2.ita.srt Alien 2.srt"},
         {"Aliens.srt"}},
        {"CD parts: each part its own, the longest film name wins",
         {"Film.avi", "Film.CD1.avi", "Film.CD2.avi", "Film.CD1.srt", "Film.CD2.ita.srt", "Film.srt"},
         {"Film.avi: Film.srt", "Film.CD1.avi: Film.CD1.srt", "Film.CD2.avi: Film.CD2.ita.srt"},
         {}},
        {"the program's own CD markers",
         {"Titolo - CD1.avi", "Titolo - CD2.avi", "Titolo - CD1.srt", "Titolo - CD2.srt", "Titolo.srt"},
         {"Titolo - CD1.avi: Titolo - CD1.srt", "Titolo - CD2.avi: Titolo - CD2.srt"},
         {"Titolo.srt"}},
        {"words that are no tags, video files and other files are no sidecars",
         {"Film.avi", "Film.Extended.srt", "Film-2.srt", "Film.ita.mkv", "Film.txt", "Film.sample.avi"},
         {},
         {"Film-2.srt", "Film.Extended.srt"}},
        {"letter case: as written first, else blind to it",
         {"Matrix.AVI", "matrix.SRT", "MATRIX.ITA.srt"},
         {"Matrix.AVI: MATRIX.ITA.srt matrix.SRT"},
         {}},
        {"a film of a type not scanned still owns its subtitles",
         {"Serie.mkv", "Serie.srt"},
         {"Serie.mkv: Serie.srt"},
         {}},
        {"dots inside the title",
         {"The.Matrix.1999.avi", "The.Matrix.1999.en.srt", "The.Matrix.1999.srt", "The.Matrix.srt"},
         {"The.Matrix.1999.avi: The.Matrix.1999.en.srt The.Matrix.1999.srt"},
         {"The.Matrix.srt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE above adds the case's description to any failure reported here.
        const FolderSidecars f = SortOutSidecars(c.names, VideoTypes(), SidecarTypes());
        EXPECT_EQ(Owned(f), c.owned);
        EXPECT_EQ(f.orphans, c.orphans);
    }
}

TEST(Sidecars, ExtraExtensionsFromTheSetting)
{
    const std::vector<std::string> names = {"Film.avi", "Film.txt", "Film.ita.SUP2"};
    EXPECT_TRUE(SortOutSidecars(names, VideoTypes(), SidecarTypes()).Of("Film.avi").empty());
    // The list accepts "*." prefixes, commas and any letter case, so "sup2" matches ".SUP2".
    // ExtraText gives it back in normal form, and a name with "/" is rejected by throwing.
    const SidecarTypes extra = SidecarTypes::WithExtra("*.txt, sup2");
    EXPECT_EQ(SortOutSidecars(names, VideoTypes(), extra).Of("Film.avi"),
              (std::vector<std::string>{"Film.ita.SUP2", "Film.txt"}));
    EXPECT_EQ(extra.ExtraText(), "txt sup2");
    EXPECT_EQ(SidecarTypes::WithExtra(" ").ExtraText(), "");
    EXPECT_THROW(SidecarTypes::WithExtra("srt a/b"), PlatformError);
}

TEST(Sidecars, NewNamesKeepTheirOwnTail)
{
    // The part after the old film's stem, including its case, is kept and put after the new film's
    // stem; the film extensions themselves may differ in case.
    EXPECT_EQ(SidecarNewName("Film.ita.forced.srt", "Film.avi", "Nuovo titolo.avi"), "Nuovo titolo.ita.forced.srt");
    EXPECT_EQ(SidecarNewName("Film-poster.jpg", "Film.avi", "Nuovo.AVI"), "Nuovo-poster.jpg");
    EXPECT_EQ(SidecarNewName("film.SRT", "Film.avi", "The Film.avi"), "The Film.SRT");
    EXPECT_EQ(SidecarNewName("Film.CD1.srt", "Film.CD1.avi", "Film - CD1.avi"), "Film - CD1.srt");
}

TEST(Sidecars, LanguagesAndExternalSubtitles)
{
    for (const char* tag : {"it", "IT", "ita", "Italian", "italiano"})
        EXPECT_EQ(LanguageCode(tag), "ita") << tag;
    EXPECT_EQ(LanguageCode("deu"), "ger");
    EXPECT_EQ(LanguageCode("tedesco"), "ger");
    EXPECT_EQ(LanguageCode("forced"), "");
    EXPECT_EQ(LanguageCode("x"), "");

    // Only subtitle files count. The idx and sub pair gives "eng" once, "it" and "forced.ita" both
    // give "ita" once, and a subtitle with no language tag gives "und".
    EXPECT_EQ(ExternalSubtitleLanguages("Film.avi", {"Film-poster.jpg", "Film.eng.idx", "Film.eng.sub",
                                                     "Film.forced.ita.srt", "Film.it.srt", "Film.nfo", "Film.srt"}),
              "eng,ita,und");
    EXPECT_EQ(ExternalSubtitleLanguages("Film.avi", {"Film.nfo"}), "");
}

TEST(Sidecars, OrphansNameTheNearestFilm)
{
    const FolderSidecars f = SortOutSidecars(
        {"The Matrix (1999).avi", "Titanic.avi", "The.Matrix.1999.ita.srt", "folder.jpg", "poster.jpg", "movie.nfo",
         "Titanik.nfo"},
        VideoTypes(), SidecarTypes());
    // Generic names such as folder.jpg, poster.jpg and movie.nfo are not reported. A near spelling
    // such as Titanik is matched to Titanic.avi.
    const auto orphans = OrphansOf("/m/", f);
    ASSERT_EQ(orphans.size(), 2u);
    EXPECT_EQ(orphans[0].name, "The.Matrix.1999.ita.srt");
    EXPECT_EQ(orphans[0].likelyFilm, "The Matrix (1999).avi");
    EXPECT_EQ(orphans[1].name, "Titanik.nfo");
    EXPECT_EQ(orphans[1].likelyFilm, "Titanic.avi");
    // With no film in the folder the guess is empty.
    EXPECT_EQ(OrphansOf("/m/", SortOutSidecars({"Lost.srt"}, VideoTypes(), SidecarTypes()))[0].likelyFilm, "");
}

// The scan: sidecars are never titles, each title gets its subtitles'
// languages, and the sidecars left without a film are listed with the
// film they most likely belong to.
TEST(Sidecars, ScanGivesExternalSubtitlesAndOrphans)
{
    vt::test::TempTree tree;
    tree.Dir("Sub");
    for (const char* f : {"Alien.avi", "Alien.ita.srt", "Alien.English.srt", "Alien.idx", "Alien.sub",
                          "Alien 2.avi", "Alien 2.nfo", "folder.jpg", "Sub/Matrix.avi", "Sub/The Matrix.it.srt",
                          "Sub/Serie.mkv", "Sub/Serie.srt"})
        tree.File(f, 10);
    ProgramState state;
    RecordingUi ui;
    // Serie.mkv is not listed as a title, yet Serie.srt is not an orphan because that film owns
    // it. "The Matrix.it.srt" does not match "Matrix.avi" and is the only orphan.
    ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, tree.root() + "/", ui, {false, {}}));
    std::vector<std::string> titles, subs;
    for (const auto& t : state.MediaTitles) {
        titles.push_back(t.Titolo);
        subs.push_back(t.ExtSubs);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Alien 2.avi", "Alien.avi", "Matrix.avi"}));
    // Alien.avi's list is in the order of the expected value here, eng, und, ita, not in
    // alphabetical order. The .nfo of "Alien 2" adds no language.
    EXPECT_EQ(subs, (std::vector<std::string>{"", "eng,und,ita", ""}));
    ASSERT_EQ(state.Orphans.size(), 1u);
    EXPECT_EQ(state.Orphans[0].folder, tree.root() + "/Sub/");
    EXPECT_EQ(state.Orphans[0].name, "The Matrix.it.srt");
    EXPECT_EQ(state.Orphans[0].likelyFilm, "Matrix.avi");
}

// "Porta con sé i file collegati": a film brings its sidecars, right after
// it and indented, counted in the list's size; a folder brings nothing
// more; a sidecar selected too is not added twice, and no beep.
TEST(Sidecars, CopyListAddsAFilmsSidecarsUnderIt)
{
    vt::test::TempTree tree;
    tree.Dir("F/Extra");
    tree.File("F/Film.avi", 1000);
    tree.File("F/Film.ita.srt", 20);
    tree.File("F/Film-poster.jpg", 300);
    tree.File("F/Film 2.srt", 5);
    tree.File("F/Extra/x.srt", 7);
    for (bool with : {true, false}) {
        SCOPED_TRACE(with);
        ProgramState st;
        RecordingUi ui;
        // Film.ita.srt is selected as well as Film.avi, so with sidecars on it must appear only
        // once, indented under its film.
        VectorRows rows(tree.Path("F"), {{"Extra", true, -1}, {"Film.avi", true, -1}, {"Film.ita.srt", true, -1}});
        AddFilesOptions options;
        options.withSidecars = with;
        ASSERT_TRUE(AddSelectedFiles(st, st, rows, ui, options));
        const FileListView v = BuildFileListView(st, ItalianFormat());
        std::vector<std::string> captions;
        for (const auto& r : v.listaNomi)
            captions.push_back(r.caption);
        if (with) {
            EXPECT_EQ(captions, (std::vector<std::string>{"Extra", "Film.avi", std::string(kSidecarIndent) + "Film-poster.jpg",
                                                          std::string(kSidecarIndent) + "Film.ita.srt"}));
            // 7 is x.srt inside the Extra folder, which brings nothing more. "Film 2.srt" belongs
            // to another title and is not added.
            EXPECT_EQ(st.TotalBytes, 7 + 1000 + 300 + 20);
        } else {
            EXPECT_EQ(captions, (std::vector<std::string>{"Extra", "Film.avi", "Film.ita.srt"}));
        }
        for (const auto& e : ui.events)
            EXPECT_NE(e.kind, "beep");
    }
}

// CANCELLA: the question counts the title's sidecars, and they go where the
// title went (the Trash, or deleted for good); a film that stays keeps them.
TEST(Sidecars, DeletingATitleTakesItsSidecars)
{
    vt::test::TempTree tree;
    tree.Dir("m");
    for (const char* f : {"m/Film.avi", "m/Film.ita.srt", "m/Film.nfo", "m/Film 2.avi", "m/Film 2.srt"})
        tree.File(f, 3);
    const std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    // XDG_DATA_HOME is redirected so that the Trash used by the deletion is created inside the
    // tree.
    setenv("XDG_DATA_HOME", tree.Path("data").c_str(), 1);
    MediaState media;
    for (const char* t : {"Film.avi", "Film 2.avi"}) {
        TMediaTitle title;
        title.Titolo = t;
        title.Path = tree.Path("m") + "/";
        media.MediaTitles.push_back(title);
    }
    RecordingUi ui;
    // One reply per question: decline, then accept moving to the Trash, then accept deleting for
    // good.
    ui.replies = {false, true, true};
    EXPECT_EQ(DeleteMediaTitle(media, 0, ui, false), DeleteOutcome::Declined);
    EXPECT_EQ(ui.events.back().text, std::string(kTrashQuestionText) + "FILM.AVI e 2 file collegati");
    EXPECT_TRUE(fs::exists(tree.Path("m/Film.nfo")));
    EXPECT_EQ(DeleteMediaTitle(media, 0, ui, false), DeleteOutcome::Deleted);
    EXPECT_FALSE(fs::exists(tree.Path("m/Film.ita.srt")));
    EXPECT_FALSE(fs::exists(tree.Path("m/Film.nfo")));
    EXPECT_EQ(fs::directory_iterator(tree.Path("data/Trash/files")) == fs::directory_iterator(), false);
    // The deleted "Film.avi" has left the list, so index 0 is now "Film 2.avi". The last argument
    // chooses permanent deletion, which shows the other question and the singular "collegato".
    EXPECT_EQ(DeleteMediaTitle(media, 0, ui, true), DeleteOutcome::Deleted);
    EXPECT_EQ(ui.events.back().text, std::string(kDeleteQuestionText) + "FILM 2.AVI e 1 file collegato");
    EXPECT_FALSE(fs::exists(tree.Path("m/Film 2.srt")));
    saved.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", saved.c_str(), 1);
}
