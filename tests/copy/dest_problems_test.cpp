/*
 * Tests how problems with copy destinations are found and decided on. `SpaceProblems` flags each
 * destination whose free space cannot hold the list plus a reserve, and also flags unreadable free
 * space. `DecideOnDestProblems` asks a single choice through the recording UI and turns the answer
 * into a `CopyDecision`.
 */
#include <gtest/gtest.h>

#include "app/ProgramState.h"
#include "copy/DestProblems.h"
#include "platform/RecordingUi.h"

namespace {

// Two destinations for a 3.5 GB list: one nearly full and one with plenty of room.
vt::ProgramState TwoDests()
{
    vt::ProgramState st;
    st.AddFileItem({"serie", 3758096384, 0, "/x", "", vt::kFolderAttr}); // 3.5 GB
    st.TotalBytes = 3758096384;
    // 37 << 20 is 37 MB, far below 3.5 GB, so only this destination is reported.
    st.DestItems[0] = {"/media/piena", 37 << 20, "PIENA"};
    st.DestItems[1] = {"/media/vuota", std::int64_t{500} << 30, ""};
    st.DestCount = 2;
    return st;
}

TEST(DestProblems, SadFacesAreTheProblems)
{
    const vt::ProgramState st = TwoDests();
    const auto problems = vt::SpaceProblems(st, 10, vt::ItalianFormat());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].dest, 0);
    EXPECT_EQ(problems[0].text, "spazio libero 37,0 MB, la lista richiede 3,5 GB più la riserva di 10 MB");
    const std::string q = vt::DestProblemsQuestion(st, problems);
    EXPECT_NE(q.find("- /media/piena (PIENA): spazio libero 37,0 MB"), std::string::npos) << q;

    vt::ProgramState unreadable = TwoDests();
    // A free space of -1 is reported too, so both destinations now have problems.
    unreadable.DestItems[1].FreeBytes = -1;
    EXPECT_EQ(vt::SpaceProblems(unreadable, 10, vt::ItalianFormat()).size(), 2u);
}

// One question for all the problems: go on, leave out, stop.
TEST(DestProblems, OneQuestionDecides)
{
    const vt::ProgramState st = TwoDests();
    // Problems from two checks about the same destination: still one line.
    const std::vector<vt::DestProblem> problems = {{0, "spazio"}, {0, "un nome non ammesso"}};
    struct Case {
        int answer;
        bool go;
        std::vector<bool> leftOut;
    };
    // Answer 0 goes on, 1 leaves out the destination with problems, and 2 stops. With no recorded
    // choice (-1), the copy does not go.
    for (const Case& c : {Case{0, true, {false, false}}, Case{1, true, {true, false}}, Case{2, false, {false, false}},
                          Case{-1, false, {false, false}}}) {
        vt::RecordingUi ui;
        if (c.answer >= 0)
            ui.choices = {c.answer};
        const vt::CopyDecision d = vt::DecideOnDestProblems(st, problems, ui);
        EXPECT_EQ(d.go, c.go) << c.answer;
        EXPECT_EQ(d.leftOut, c.leftOut) << c.answer;
        ASSERT_EQ(ui.Count("choose"), 1);
        EXPECT_NE(ui.events[0].text.find("/media/piena (PIENA): spazio; un nome non ammesso"), std::string::npos);
    }

    vt::RecordingUi none;
    // With no problems, nothing is asked and the copy goes.
    EXPECT_TRUE(vt::DecideOnDestProblems(st, {}, none).go);
    EXPECT_TRUE(none.events.empty());

    // Leaving out every destination leaves nothing to do: it says so.
    vt::RecordingUi all;
    all.choices = {1};
    // Leaving out both destinations stops the copy and shows one message.
    const vt::CopyDecision d = vt::DecideOnDestProblems(st, {{0, "a"}, {1, "b"}}, all);
    EXPECT_FALSE(d.go);
    EXPECT_EQ(all.Messages().size(), 1u);
}

} // namespace
