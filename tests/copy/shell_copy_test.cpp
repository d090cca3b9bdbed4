/*
 * Drives the shell copy request against a fake copier that records each call and plays back queued
 * outcomes, and once against the real disk copier. The request takes the program state, a source
 * string, a destination folder, a list-mode flag, a hide flag, the UI and a copier. It returns
 * result bits: 1 for failed, 2 for aborted, 3 for both, 0 for success. Error text reaches the UI
 * as message events and is suppressed by the hide flag, except the refusal of an over-long source.
 */
#include <gtest/gtest.h>

#include "app/ProgramState.h"
#include "CopyTestUtil.h"
#include "FakeCopier.h"
#include "copy/ShellCopy.h"
#include "platform/RecordingUi.h"

namespace {

using vt::copytest::FakeCopier;

TEST(ShellCopy, SourceOf8100BytesIsRefusedWithTheMessage)
{
    vt::ProgramState state;
    state.CopyRunning = true;
    vt::RecordingUi ui;
    FakeCopier copier;

    // "/" plus 8098 letters is 8099 bytes and reaches the copier. The next call, one byte longer
    // at 8100, is refused before any copy.
    EXPECT_EQ(vt::ShellCopy(state, "/" + std::string(8098, 'a'), "/d", false, false, ui, copier), 0u);
    EXPECT_EQ(copier.calls.size(), 1u);
    EXPECT_TRUE(ui.events.empty());

    // The refusal shows its box even with the hide flag set.
    EXPECT_EQ(vt::ShellCopy(state, "/" + std::string(8099, 'a'), "/d", false, true, ui, copier), vt::kCopyAborted);
    EXPECT_EQ(copier.calls.size(), 1u); // nothing copied
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].icon, vt::MsgIcon::Error);
    EXPECT_EQ(ui.events[0].text,
              "Problema !\nLunghezza buffer nomifile (8192 bytes) insufficiente\nSelezionare meno file per volta");
    // The refusal returns the abort bit but leaves CopyRunning set, unlike a user abort.
    EXPECT_TRUE(state.CopyRunning); // a refusal is no user abort
}

TEST(ShellCopy, ListModeSplitsOnSemicolons)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(vt::SplitSources("/a;/b c;/d", true), (V{"/a", "/b c", "/d"}));
    EXPECT_EQ(vt::SplitSources("/a;/b;", true), (V{"/a", "/b"}));
    // The empty segment stops the split, so "/b" after it is dropped.
    EXPECT_EQ(vt::SplitSources("/a;;/b", true), (V{"/a"})); // an empty path ends the list
    // Outside list mode the semicolon is part of a single path.
    EXPECT_EQ(vt::SplitSources("/a;b", false), (V{"/a;b"}));

    vt::ProgramState state;
    vt::RecordingUi ui;
    FakeCopier copier;
    vt::ShellCopy(state, "/x/a;/y/b", "/d", true, false, ui, copier);
    ASSERT_EQ(copier.calls.size(), 1u);
    EXPECT_EQ(copier.calls[0].sources, (V{"/x/a", "/y/b"}));
    EXPECT_EQ(copier.calls[0].destFolder, "/d");
}

TEST(ShellCopy, ResultBitsMessagesAndTheAbort)
{
    struct Case {
        bool failed, aborted, hideApi;
        std::uint32_t result;
        bool runningAfter, messageShown;
    } cases[] = {
        {false, false, false, 0, true, false},
        {true, false, false, 1, true, true},
        {true, false, true, 1, true, false}, // CBHIDEAPI: no box
        {false, true, false, 2, false, false},
        {true, true, false, 3, false, true},
    };
    // An abort clears CopyRunning whether or not the copy also failed. The hide flag turns off the
    // copier's progress display and the error box.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "failed " << c.failed << " aborted " << c.aborted << " hide " << c.hideApi);
        vt::ProgramState state;
        state.CopyRunning = true;
        vt::RecordingUi ui;
        FakeCopier copier;
        vt::CopyOutcome o;
        o.failed = c.failed;
        o.aborted = c.aborted;
        o.error = c.failed ? "Impossibile copiare /s/f in /d: Disco pieno" : "";
        copier.outcomes.push_back(o);
        EXPECT_EQ(vt::ShellCopy(state, "/s/f", "/d", false, c.hideApi, ui, copier), c.result);
        EXPECT_EQ(state.CopyRunning, c.runningAfter);
        EXPECT_EQ(copier.calls.at(0).showProgress, !c.hideApi);
        if (c.messageShown)
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Impossibile copiare /s/f in /d: Disco pieno"});
        else
            EXPECT_TRUE(ui.Messages().empty());
    }
}

// The real copier behind the request, end to end.
TEST(ShellCopy, DiskCopierCopiesIntoTheFolder)
{
    vt::copytest::ScratchDir scratch;
    const std::string dir = scratch.path();
    vt::copytest::WriteFile(dir + "/f", "abc");
    // Writing a file under d creates the destination folder.
    vt::copytest::WriteFile(dir + "/d/altro", "");
    vt::ProgramState state;
    vt::RecordingUi ui;
    vt::DiskCopier copier;
    EXPECT_EQ(vt::ShellCopy(state, dir + "/f", dir + "/d", false, false, ui, copier), 0u);
    // A missing source gives the failed bit and one message naming that path.
    EXPECT_EQ(vt::ShellCopy(state, dir + "/manca", dir + "/d", false, false, ui, copier), vt::kCopyFailed);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find(dir + "/manca"), std::string::npos);
    EXPECT_EQ(vt::copytest::ReadFile(dir + "/d/f"), "abc");
}

} // namespace
