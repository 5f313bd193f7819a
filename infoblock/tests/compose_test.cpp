// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/track_file.h>

#include <gtest/gtest.h>

#include <string>

namespace pennarow {
namespace {

// The total adds up from four parts: 32 characters up to the bar after Created, 92 of
// kCreatedText, 59 for the eight empty fields from Author to LengthMeters, and 54 for the two lap
// records with their placeholders.
TEST(ComposeBlock, AllEmptyIs237CharactersWithBothPlaceholders) {
    const std::string block = ComposeBlock(TrackInfo{});
    EXPECT_EQ(block, "#ZQ3INFO|Name||Country||Created|" + std::string(kCreatedText) +
                         "|Author||Year||Event||Desc||Laps||Slot||Tyre||LengthMeters|"
                         "|LapRecord|None Entered|LapRecordQualify|None Entered|");
    EXPECT_EQ(block.size(), 237u);
}

TEST(ComposeBlock, FieldsStandUnderTheirKeysUnchanged) {
    // Values go in by position, so a changed member order in TrackInfo shows up here. The bar and
    // trailing space in Desc and the leading space in LapRecord must come out neither escaped nor
    // trimmed.
    const TrackInfo info{"Name1", "C2", "A3", "Y4",  "E5",   "D|6 ",
                         "L7",    "S8", "T9", "M10", " R11", "Q12"};
    EXPECT_EQ(ComposeBlock(info), "#ZQ3INFO|Name|Name1|Country|C2|Created|" +
                                      std::string(kCreatedText) +
                                      "|Author|A3|Year|Y4|Event|E5|Desc|D|6 |Laps|L7|Slot|S8"
                                      "|Tyre|T9|LengthMeters|M10|LapRecord| R11"
                                      "|LapRecordQualify|Q12|");
    EXPECT_EQ(ComposeBlock(info).find("Name1"), 14u); // Name starts at position 15
}

TEST(ComposeBlock, PlaceholderOnlyForExactlyEmptyLaps) {
    struct Case {
        std::string lap;
        std::string written;
    };
    for (const Case& c : {Case{"", "None Entered"}, Case{" ", " "}, Case{"0", "0"},
                          Case{"None Entered", "None Entered"}}) {
        TrackInfo info;
        info.LapRecord = c.lap;
        info.LapRecordQualify = c.lap;
        const std::string block = ComposeBlock(info);
        // The closing bar in the search text pins the end of each value, so a lone space that was
        // trimmed or replaced would not match.
        EXPECT_NE(block.find("|LapRecord|" + c.written + "|LapRecordQualify|" + c.written + "|"),
                  std::string::npos)
            << '"' << c.lap << '"';
    }
}

TEST(ComposeBlock, CreatedTextIs92CharactersWithoutBar) {
    EXPECT_EQ(kCreatedText.size(), 92u);
    EXPECT_EQ(kCreatedText.find('|'), std::string_view::npos);
}

} // namespace
} // namespace pennarow
