// SPDX-License-Identifier: GPL-3.0-or-later
#include "table.h"

#include <gtest/gtest.h>

#include <string>

namespace pennarow::cli {
namespace {

TEST(Table, CsvTakesOnlyTheColumnsPresent) {
    // LF line ends, a byte order mark, a quoted field with a line break, a blank line.
    const Table table = ParseCsvTable("\xEF\xBB\xBFYear,file,Desc\n1999,a.dat,\"two\nlines\"\n\n"
                                      "2000,b.dat,\n");
    ASSERT_EQ(table.error, "");
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].file, "a.dat");
    ASSERT_EQ(table.rows[0].changes.size(), 2u);
    EXPECT_EQ(table.rows[0].changes[0].field, Field::Year);
    EXPECT_EQ(table.rows[0].changes[1].value, "two\nlines");
    EXPECT_EQ(table.rows[1].place, 5u);
    EXPECT_EQ(table.rows[1].changes[1].value, "");
}

TEST(Table, JsonPassesOverFilesWithoutBlocks) {
    const Table table = ParseJsonTable(R"([
        {"file": "a.dat", "fields": {"Name": "A\u0000", "Year": "1999"}},
        {"file": "b.dat", "outcome": "NotSupported", "error": "holds no info block"}
    ])");
    ASSERT_EQ(table.error, "");
    ASSERT_EQ(table.rows.size(), 1u);
    ASSERT_EQ(table.rows[0].changes.size(), 2u);
    EXPECT_EQ(table.rows[0].changes[0].value, std::string("A\0", 2));
}

struct BadTable {
    const char* name;
    bool json;
    std::string text;
    std::string error;
};

class BadTableTest : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTableTest, IsRefusedWhole) {
    const BadTable& c = GetParam();
    const Table table = c.json ? ParseJsonTable(c.text) : ParseCsvTable(c.text);
    EXPECT_NE(table.error.find(c.error), std::string::npos) << table.error;
    EXPECT_TRUE(table.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTableTest,
    ::testing::Values(
        BadTable{"CsvEmpty", false, "", "empty"},
        BadTable{"CsvNoFileColumn", false, "Name,Year\r\nA,1\r\n", "no \"file\" column"},
        BadTable{"CsvUnknownColumn", false, "file,Colour\r\na.dat,red\r\n", "\"Colour\""},
        BadTable{"CsvColumnTwice", false, "file,Year,Year\r\n", "comes twice"},
        BadTable{"CsvRaggedRow", false, "file,Year\r\na.dat,1\r\nb.dat\r\n", "line 3"},
        BadTable{"CsvOpenQuote", false, "file,Year\r\na.dat,\"1\r\n", "never closed"},
        BadTable{"CsvTextAfterQuote", false, "file,Year\r\na.dat,\"1\"x\r\n", "after a closing"},
        BadTable{"JsonSyntax", true, "[{\"file\": ", "not valid JSON"},
        BadTable{"JsonNotArray", true, "{}", "not a JSON array"},
        BadTable{"JsonNumber", true, R"([{"file": "a", "fields": {"Year": 1999}}])",
                 "not a string"},
        BadTable{"JsonUnknownKey", true, R"([{"file": "a", "fields": {"year": "1"}}])", "\"year\""},
        BadTable{"JsonNoFile", true, R"([{"fields": {}}])", "element 1"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pennarow::cli
