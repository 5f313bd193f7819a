// SPDX-License-Identifier: GPL-3.0-or-later
// Which values the labels' limits warn about, and how the warning reads.

#include <pennarow/value_check.h>

#include <gtest/gtest.h>

namespace pennarow {
namespace {

// Pins down which field values draw a warning, which ones are picked out of a whole track, and how
// each warning reads. The first test feeds CheckValue single values, the second runs CheckValues
// over a TrackInfo with a list of fields to look at, and the third compares the full sentences of
// ValueProblemText.
TEST(ValueCheck, EachFieldAgainstItsLabel) {
    struct Case {
        Field field;
        const char* value;
        ValueProblem problem;
    };
    using P = ValueProblem;
    // The kind of problem depends on the field as well as the text. For Laps, "0053" counts as 53
    // and passes, "000" counts as 0 and falls below 3, and "5O" ends in a letter, so it is no
    // number. Year and Slot have no range and report NotDigits instead. A lap time needs minutes,
    // two digits of seconds below 60 and at least one digit of fraction: "12:01.5" passes,
    // "1:60.000" does not.
    const Case cases[] = {
        // The ranges, at and past their ends; leading zeros count for nothing.
        {Field::Laps, "3", P::None},
        {Field::Laps, "126", P::None},
        {Field::Laps, "0053", P::None},
        {Field::Laps, "2", P::OutOfRange},
        {Field::Laps, "127", P::OutOfRange},
        {Field::Laps, "200", P::OutOfRange},
        {Field::Laps, "000", P::OutOfRange},
        {Field::Laps, "99999999999999999999", P::OutOfRange}, // no overflow into the range
        {Field::Laps, "5O", P::NotNumber},
        {Field::Laps, "-5", P::NotNumber},
        {Field::Laps, " 53", P::NotNumber},
        {Field::LengthMeters, "0", P::None},
        {Field::LengthMeters, "9999", P::None},
        {Field::LengthMeters, "20832", P::OutOfRange},
        {Field::LengthMeters, "5.7", P::NotNumber},
        {Field::Tyre, "14848", P::None},
        {Field::Tyre, "37887", P::None},
        {Field::Tyre, "14847", P::OutOfRange},
        {Field::Tyre, "37888", P::OutOfRange},
        {Field::Year, "1998", P::None},
        {Field::Year, "98/99", P::NotDigits},
        {Field::Year, "\xB9\xB9", P::NotDigits}, // superscript ones in the code page
        {Field::Slot, "7", P::None},
        {Field::Slot, "7a", P::NotDigits},
        {Field::LapRecord, "1:21.046", P::None},
        {Field::LapRecord, "12:01.5", P::None},
        {Field::LapRecordQualify, "0:59.999", P::None},
        {Field::LapRecord, "None Entered", P::None},
        {Field::LapRecord, "1:21", P::NotLapTime},
        {Field::LapRecord, "81.046", P::NotLapTime},
        {Field::LapRecord, "1:1.046", P::NotLapTime},
        {Field::LapRecord, "1:60.000", P::NotLapTime},
        {Field::LapRecord, "1:21.", P::NotLapTime},
        {Field::LapRecordQualify, ":21.046", P::NotLapTime},
        {Field::LapRecordQualify, "1:21,046", P::NotLapTime},
        // Empty is "not given"; fields without a rule take anything.
        {Field::Laps, "", P::None},
        {Field::Year, "", P::None},
        {Field::LapRecord, "", P::None},
        {Field::Name, "|200|", P::None},
        {Field::Event, "F1", P::None},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every failing row, each
    // with its field key and value.
    for (const Case& c : cases)
        EXPECT_EQ(CheckValue(c.field, c.value), c.problem)
            << FieldDefOf(c.field).key << " \"" << c.value << '"';
}

TEST(ValueCheck, OnlyTheAskedFieldsInBlockOrder) {
    TrackInfo info;
    info.Laps = "200";
    // Not digits, but Year is missing from the asked fields, so it must give no warning.
    info.Year = "x";
    info.LapRecord = "fast";
    // LapRecord is asked before Laps, while the warnings must come with Laps first; Name is asked
    // too but has no rule to break.
    const Field asked[] = {Field::LapRecord, Field::Laps, Field::Name};
    const std::vector<ValueWarning> warnings = CheckValues(info, asked);
    // An ASSERT, because the lines below index the vector and must not run when it is shorter.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].field, Field::Laps);
    EXPECT_EQ(warnings[0].problem, ValueProblem::OutOfRange);
    EXPECT_EQ(warnings[1].field, Field::LapRecord);
    EXPECT_EQ(warnings[1].problem, ValueProblem::NotLapTime);
}

TEST(ValueCheck, Texts) {
    EXPECT_EQ(ValueProblemText(ValueProblem::OutOfRange, Field::Laps, "Laps", "200", true),
              "Laps 200 is outside 3-126 that the label gives");
    // With the last argument false the sentence ends at the range, without the words about the
    // label.
    EXPECT_EQ(ValueProblemText(ValueProblem::OutOfRange, Field::LengthMeters, "LengthMeters",
                               "20832", false),
              "LengthMeters 20832 is outside 0-9999");
    // The caption is passed apart from the field: the range comes from Tyre, the opening words
    // from "Tyre ware". Text that is no number is quoted, while a number out of range is not.
    EXPECT_EQ(ValueProblemText(ValueProblem::NotNumber, Field::Tyre, "Tyre ware", "2k", true),
              "Tyre ware \"2k\" is not a number in 14848-37887 that the label gives");
    EXPECT_EQ(ValueProblemText(ValueProblem::NotDigits, Field::Year, "Year", "98/99", true),
              "Year \"98/99\" is not digits only");
    EXPECT_EQ(ValueProblemText(ValueProblem::NotLapTime, Field::LapRecord, "Race Time", "1.21",
                               true),
              "Race Time \"1.21\" is not a lap time of the form minutes:seconds.fraction "
              "(1:21.046)");
}

} // namespace
} // namespace pennarow
