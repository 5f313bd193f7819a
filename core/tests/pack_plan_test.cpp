// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/info_block.h>
#include <pennarow/pack_plan.h>

#include "sample_track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennarow {
namespace {

TEST(PackPlan, WritesOnlyTheEditedFieldsAndListsWhatWouldNotReadBack) {
    TrackInfo current = testing::Sample();
    current.Laps = "0053"; // untouched fields keep their bytes, however they are written
    PackFilePlan plan = PlanPackFile(current, {{Field::Author, "Bo"}});
    ASSERT_EQ(plan.plan.outcome, PlanOutcome::Write);
    TrackInfo expected = current;
    expected.Author = "Bo";
    EXPECT_EQ(plan.plan.next, expected);
    EXPECT_FALSE(plan.warns());

    // Values that are not what their labels ask for are warnings, each by its field.
    plan = PlanPackFile(current, {{Field::Slot, "x"}, {Field::Tyre, "99"}});
    ASSERT_EQ(plan.plan.outcome, PlanOutcome::Write);
    ASSERT_EQ(plan.values.size(), 2U);
    EXPECT_EQ(plan.values[0].field, Field::Slot);
    EXPECT_EQ(plan.values[1].problem, ValueProblem::OutOfRange);
    EXPECT_TRUE(plan.readBack.readsBack());
    EXPECT_TRUE(plan.warns());

    // A character the code page lacks and a bar go through, and are listed, each by its field.
    plan = PlanPackFile(current, {{Field::Name, "\xC4\x80"}, {Field::Event, "a|b"}});
    ASSERT_EQ(plan.plan.outcome, PlanOutcome::Write);
    EXPECT_EQ(plan.plan.next.Name, "?");
    ASSERT_GE(plan.readBack.mismatches.size(), 2U);
    EXPECT_EQ(plan.readBack.mismatches[0].field, Field::Name);
    EXPECT_EQ(plan.readBack.mismatches[0].reason, ReadBackReason::CodePage);
    EXPECT_EQ(plan.readBack.mismatches[1].field, Field::Event);
    EXPECT_EQ(plan.readBack.mismatches[1].reason, ReadBackReason::HoldsBar);

    // "None Entered" typed as a lap time is meant to read back empty.
    plan = PlanPackFile(current, {{Field::LapRecord, "None Entered"}});
    EXPECT_EQ(plan.plan.outcome, PlanOutcome::Write);
    EXPECT_TRUE(plan.readBack.readsBack());

    EXPECT_EQ(PlanPackFile(current, {{Field::Year, "1999"}}).plan.outcome, PlanOutcome::Unchanged);
    plan = PlanPackFile(current, {{Field::Desc, std::string(kMaxValueCharacters, 'd')}});
    EXPECT_EQ(plan.plan.outcome, PlanOutcome::Refused);
    EXPECT_EQ(plan.plan.refusal, Refusal::TooLong);
}

TEST(PackPlan, SummaryCountsEachOutcomeAndNamesTheRefusedFiles) {
    using R = PackFileResult;
    const struct {
        std::vector<PackFileOutcome> outcomes;
        std::string summary;
    } cases[] = {
        {{}, "Nothing to save"},
        {{{"a.dat", R::Saved, {}}, {"b.dat", R::Saved, {}}}, "2 saved"},
        {{{"a.dat", R::Saved, {}}, {"b.dat", R::Unchanged, {}}, {"c.dat", R::Refused, "too long"},
          {"d.dat", R::Saved, {}}, {"e.dat", R::Refused, "gone"}},
         "2 saved, 1 unchanged, 2 refused: c.dat (too long); e.dat (gone)"},
        {{{"b.dat", R::Unchanged, {}}}, "1 unchanged"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackSaveSummary(c.outcomes), c.summary);
}

} // namespace
} // namespace pennarow
