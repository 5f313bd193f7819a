// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/set_plan.h>

#include <pennarow/info_block.h>

#include "sample_track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennarow {
namespace {

// Runs PlanSet on a sample track and checks the plan that comes back: a write with its changed
// fields, no change, or a refusal with a reason. The parameterised test plans each refused change
// twice, first without force and then with it, so one case fixes both the wording of the refusal
// and whether force turns it into a write.
TEST(SetPlan, ChangesOnlyTheNamedFields) {
    TrackInfo current = testing::Sample();
    current.Event = "\x81\x9D"; // bytes the code page leaves undefined stay as they are
    const SetPlan plan =
        PlanSet(current, {{Field::Year, "2001"}, {Field::Name, "Caf\xC3\xA9"}}, false);
    ASSERT_EQ(plan.outcome, PlanOutcome::Write) << DescribeRefusal(plan);
    TrackInfo expected = current;
    expected.Year = "2001";
    // The request is UTF-8 but the plan holds code page bytes: C3 A9 becomes the single byte E9,
    // and DescribeChanges gives it back as UTF-8.
    expected.Name = "Caf\xE9";
    EXPECT_EQ(plan.next, expected);
    // Year was requested first, yet Name leads, so the list does not follow the order of the
    // request.
    EXPECT_EQ(plan.changed, (std::vector<Field>{Field::Name, Field::Year}));
    EXPECT_EQ(DescribeChanges(current, plan),
              "  Name: \"Oval\" -> \"Caf\xC3\xA9\"\n  Year: \"1999\" -> \"2001\"\n");

    // The track already holds 1999, so there is nothing to write.
    EXPECT_EQ(PlanSet(current, {{Field::Year, "1999"}}, false).outcome, PlanOutcome::Unchanged);
}

struct Refused {
    const char* name;
    std::vector<FieldChange> changes;
    Refusal refusal;
    // A fragment that must occur somewhere in DescribeRefusal's text, not the whole sentence.
    std::string words;
    bool forced; // --force lets it through
};

class RefusalTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusalTest, SaysWhyAndWhetherForceHelps) {
    const Refused& c = GetParam();
    const SetPlan plan = PlanSet(testing::Sample(), c.changes, false);
    EXPECT_EQ(plan.outcome, PlanOutcome::Refused);
    EXPECT_EQ(plan.refusal, c.refusal);
    EXPECT_NE(DescribeRefusal(plan).find(c.words), std::string::npos) << DescribeRefusal(plan);
    EXPECT_EQ(PlanSet(testing::Sample(), c.changes, true).outcome,
              c.forced ? PlanOutcome::Write : PlanOutcome::Refused);
}

// A refusal can name a field other than the changed one: in PastReach a Desc of 1000 characters
// makes Tyre read back differently.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        Refused{
            "NotUtf8", {{Field::Author, "\xE9"}}, Refusal::NotUtf8, "Author is not UTF-8", false},
        Refused{"NotInCodePage",
                {{Field::Name, "\xC4\x80"}},
                Refusal::NotInCodePage,
                "Name holds characters the track's code page lacks",
                true},
        Refused{"HoldsBar", {{Field::Desc, "a|b"}}, Refusal::HoldsBar, "Desc holds a \"|\"", true},
        Refused{"TooLong",
                {{Field::Desc, std::string(kMaxValueCharacters, 'd')}},
                Refusal::TooLong,
                "would be 4039 characters long",
                false},
        Refused{"PastReach",
                {{Field::Desc, std::string(1000, 'd')}},
                Refusal::ReadBack,
                "Tyre would read back as",
                true},
        Refused{"Placeholder",
                {{Field::LapRecord, "None Entered"}},
                Refusal::ReadBack,
                "LapRecord would read back as \"\"",
                true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pennarow
