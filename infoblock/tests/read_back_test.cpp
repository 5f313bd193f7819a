// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/info_block.h>
#include <pennarow/read_back.h>

#include "sample_track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennarow {
namespace {

// Checks that the library's forecast of what a reader will see, CheckReadBack, agrees with really
// composing a block and walking it again. The table from Cases feeds one parameterised test, which
// compares the forecast field by field with WalkBlock's result. Two further tests cover
// descShrink, the number of characters to cut from Desc so that everything reads back.
struct ReadBackCase {
    const char* name;
    TrackInfo info;
    std::vector<Field> mismatched;
    // Runs parallel to mismatched: entry i is the reason for field i, in the order the report
    // gives them.
    std::vector<ReadBackReason> reasons;
    std::vector<TypedField> typed = {};
};

// Takes the info by value, so the caller's sample stays as it was and calls can be nested to
// change several fields.
TrackInfo With(TrackInfo info, Field field, std::string value) {
    FieldValue(info, field) = std::move(value);
    return info;
}

// BarInDesc shows the knock-on effect: Desc ends at "Fast", the walk then meets the "Laps|" inside
// the text and reads 99 instead of 12, while Slot is still found.
std::vector<ReadBackCase> Cases() {
    const TrackInfo sample = testing::Sample();
    return {
        {"SampleReadsBack", sample, {}, {}},
        {"EmptyFieldsReadBack", TrackInfo{}, {}, {}},
        {"NulInsideAValueReadsBack", With(sample, Field::Name, std::string("Mon\0za", 6)), {}, {}},
        {"BarInDescThrowsOffTheLaterFields",
         With(sample, Field::Desc, "Fast|Laps|99|"),
         {Field::Desc, Field::Laps},
         {ReadBackReason::HoldsBar, ReadBackReason::AfterBar}},
        {"LapTimeNoneEnteredReadsBackEmpty",
         With(sample, Field::LapRecord, "None Entered"),
         {Field::LapRecord},
         {ReadBackReason::Placeholder}},
        {"LongDescPushesTheLastKeysPastReach",
         With(sample, Field::Desc, std::string(900, 'd')),
         {Field::Laps, Field::Slot, Field::Tyre, Field::LengthMeters, Field::LapRecord,
          Field::LapRecordQualify},
         std::vector<ReadBackReason>(6, ReadBackReason::PastReach)},
        // What was typed, before the code page turned it into bytes.
        {"CharactersTheCodePageLacksAreLost",
         With(sample, Field::Name, "Caf\xE9 \x80 ??"),
         {Field::Name},
         {ReadBackReason::CodePage},
         {{Field::Name, u"Caf\u00E9 \u20AC \u4E2D\u6587"}, {Field::Country, u"Italy"}}},
        {"TypedTextTheCodePageHoldsReadsBack",
         With(sample, Field::Name, "Caf\xE9 \x80"),
         {},
         {},
         {{Field::Name, u"Caf\u00E9 \u20AC"}}},
        {"BarComesBeforeTheCodePage",
         With(sample, Field::Slot, "?|"),
         {Field::Slot},
         {ReadBackReason::HoldsBar},
         {{Field::Slot, u"\u4E2D|"}}},
        {"FieldsNotTypedReadBackByteForByte",
         With(With(sample, Field::Laps, "0053"), Field::Year, "1998-99"),
         {},
         {}},
    };
}

class CheckReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

// Order counts in both list comparisons, and each forecast value must equal what the walk really
// gives.
TEST_P(CheckReadBackTest, NamesEachFieldThatWouldComeBackDifferent) {
    const ReadBackCase& c = GetParam();
    const ReadBackReport report = CheckReadBack(c.info, c.typed);
    const TrackInfo read = WalkBlock(ComposeBlock(c.info));
    std::vector<Field> fields;
    std::vector<ReadBackReason> reasons;
    for (const FieldMismatch& m : report.mismatches) {
        fields.push_back(m.field);
        reasons.push_back(m.reason);
        EXPECT_EQ(m.readBack, FieldValue(read, m.field));
    }
    EXPECT_EQ(fields, c.mismatched);
    EXPECT_EQ(reasons, c.reasons);
    EXPECT_EQ(report.readsBack(), c.mismatched.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckReadBackTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests the cut from both sides: shortened by descShrink the info reads back, and with a single
// 'd' put back it no longer does.
TEST(CheckReadBack, DescShrinkIsTheSmallestCutThatReadsBack) {
    for (std::size_t length : {760u, 900u, 1500u}) {
        const TrackInfo info = With(testing::Sample(), Field::Desc, std::string(length, 'd'));
        const ReadBackReport report = CheckReadBack(info);
        ASSERT_FALSE(report.readsBack()) << length;
        ASSERT_GT(report.descShrink, 0u) << length;
        TrackInfo cut = info;
        cut.Desc.resize(length - report.descShrink);
        EXPECT_TRUE(CheckReadBack(cut).readsBack()) << length;
        cut.Desc.push_back('d');
        EXPECT_FALSE(CheckReadBack(cut).readsBack()) << length;
    }
}

// Name alone fills positions 15 to 1214, so the Country key lies past 1000 however short Desc is.
// The expected answer is then 0.
TEST(CheckReadBack, NoDescShrinkWhenCuttingTheDescCannotHelp) {
    TrackInfo info = testing::Sample();
    info.Name = std::string(1200, 'n');
    const ReadBackReport report = CheckReadBack(info);
    EXPECT_FALSE(report.readsBack());
    EXPECT_EQ(report.descShrink, 0u);
}

} // namespace
} // namespace pennarow
