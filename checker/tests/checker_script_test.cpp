// SPDX-License-Identifier: GPL-3.0-or-later
#include "pennarow/checker_location.h"
#include "pennarow/checker_script.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pennarow {
namespace {

TEST(WindowsScript, FiveLinesEndedByCrLf) {
    EXPECT_EQ(ComposeWindowsScript("d: [DATA]", "D:\\Games\\ZQ3 Tracks", "my track.dat"),
              "d:\r\n"
              "cd\\\r\n"
              "cd D:\\Games\\ZQ3 Tracks\r\n"
              "$$AA$$.exe my track.dat\r\n"
              "del $$AA$$.exe\r\n");
}

TEST(WindowsScript, DriveRootIsChangedToByTheDriveAlone) {
    EXPECT_EQ(ComposeWindowsScript("c:", "C:", "Oval.dat"), "c:\r\n"
                                                            "cd\\\r\n"
                                                            "cd C:\r\n"
                                                            "$$AA$$.exe Oval.dat\r\n"
                                                            "del $$AA$$.exe\r\n");
}

TEST(WindowsScript, KeepsEightBitBytesAsTheyAre) {
    const std::string folder = "C:\\Pist\xe9s";
    EXPECT_NE(ComposeWindowsScript("c:", folder, "x.dat").find("cd " + folder + "\r\n"),
              std::string::npos);
}

TEST(ShellQuote, SingleQuotesEverythingAndEscapesQuotes) {
    EXPECT_EQ(QuoteForShell(""), "''");
    EXPECT_EQ(QuoteForShell("a b"), "'a b'");
    EXPECT_EQ(QuoteForShell("it's"), "'it'\\''s'");
    EXPECT_EQ(QuoteForShell("$$AA$$.exe"), "'$$AA$$.exe'");
    EXPECT_EQ(QuoteForShell("''"), "''\\'''\\'''");
}

TEST(PosixScript, SameStepsInTheSameOrder) {
    EXPECT_EQ(ComposePosixScript("/home/me/ZQ3 Tracks", "Oval.dat", "/run/user/1000/pennarow/.C"),
              "cd / &&\n"
              "cd '/home/me/ZQ3 Tracks' && [ . -ef /dev/fd/5 ] && "
              "[ '/run/user/1000/pennarow/.C/$$AA$$.exe' -ef /dev/fd/4 ] &&\n"
              "'/run/user/1000/pennarow/.C/$$AA$$.exe' 'Oval.dat' 3<&- 4<&- 5<&-\n"
              "/bin/rm -f '/run/user/1000/pennarow/.C/$$AA$$.exe'\n"
              "/bin/rmdir '/run/user/1000/pennarow/.C'\n");
}

TEST(PosixScript, WindowsCheckerRunsThroughWine) {
    EXPECT_NE(ComposePosixScript("/t", "it's.dat", "/w", "/usr/bin/wine")
                  .find("\n'/usr/bin/wine' '/w/$$AA$$.exe' 'it'\\''s.dat' 3<&- 4<&- 5<&-\n"),
              std::string::npos);
}

TEST(PosixScript, RootFolder) {
    EXPECT_NE(ComposePosixScript("/", "a.dat", "/w").find("\ncd '/' && "), std::string::npos);
}

struct GuardCase {
    const char* label;
    char character;
};

void PrintTo(const GuardCase& guardCase, std::ostream* out) {
    *out << guardCase.label;
}

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, InterpreterCharacterStopsTheLaunch) {
    const char c = GetParam().character;
    EXPECT_TRUE(HasInterpreterCharacter<char>(std::string("Track ") + c + " 1.dat"));
    EXPECT_TRUE(HasInterpreterCharacter<wchar_t>(std::wstring(L"Track ") + wchar_t(c) + L".dat"));
}

INSTANTIATE_TEST_SUITE_P(Characters, Guard,
                         ::testing::Values(GuardCase{"Ampersand", '&'}, GuardCase{"Bar", '|'},
                                           GuardCase{"Less", '<'}, GuardCase{"Greater", '>'},
                                           GuardCase{"Caret", '^'}, GuardCase{"Percent", '%'},
                                           GuardCase{"DoubleQuote", '"'}),
                         [](const ::testing::TestParamInfo<GuardCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(GuardPasses, OtherCharacters) {
    EXPECT_FALSE(HasInterpreterCharacter<char>("C:\\Games\\ZQ3 (old) it's $x; `a` !~-=+[]{}@#,."));
    EXPECT_FALSE(HasInterpreterCharacter<char>(""));
    EXPECT_FALSE(HasInterpreterCharacter<char>("Pist\xe9s \xa6"));
    // A wide character whose low byte is a special one is not that character.
    EXPECT_FALSE(HasInterpreterCharacter<wchar_t>(std::wstring(1, wchar_t(0x2026))));
}

struct LocationCase {
    const char* label;
    const char* dataHome;
    const char* home;
    const char* runtimeDir;
    std::vector<std::string> checkerFolders;
    std::vector<std::string> workFolders; // for a checker found in the last checker folder
};

void PrintTo(const LocationCase& locationCase, std::ostream* out) {
    *out << locationCase.label;
}

class Location : public ::testing::TestWithParam<LocationCase> {};

// The program's folder first; then the user's data folder; the script beside the checker, then
// in the runtime folder. Values that are not absolute paths count as unset.
TEST_P(Location, LookupOrder) {
    const LocationCase& c = GetParam();
    const std::vector<std::string> checkers = CheckerFolders("/opt/pennarow", c.dataHome, c.home);
    EXPECT_EQ(checkers, c.checkerFolders);
    EXPECT_EQ(WorkFolders(checkers.back(), c.runtimeDir), c.workFolders);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, Location,
    ::testing::Values(
        LocationCase{"Defaults",
                     nullptr,
                     "/home/me",
                     "/run/user/1000",
                     {"/opt/pennarow", "/home/me/.local/share/pennarow"},
                     {"/home/me/.local/share/pennarow", "/run/user/1000/pennarow"}},
        LocationCase{"DataHomeSet",
                     "/data",
                     "/home/me",
                     "/run/user/1000",
                     {"/opt/pennarow", "/data/pennarow"},
                     {"/data/pennarow", "/run/user/1000/pennarow"}},
        LocationCase{"RelativeValuesCountAsUnset",
                     "data",
                     "/home/me",
                     "run",
                     {"/opt/pennarow", "/home/me/.local/share/pennarow"},
                     {"/home/me/.local/share/pennarow"}},
        LocationCase{"EmptyValuesCountAsUnset",
                     "",
                     "/home/me",
                     "",
                     {"/opt/pennarow", "/home/me/.local/share/pennarow"},
                     {"/home/me/.local/share/pennarow"}},
        LocationCase{"NoHome", nullptr, nullptr, nullptr, {"/opt/pennarow"}, {"/opt/pennarow"}},
        LocationCase{"RootAsHome",
                     nullptr,
                     "/",
                     nullptr,
                     {"/opt/pennarow", "/.local/share/pennarow"},
                     {"/.local/share/pennarow"}}),
    [](const ::testing::TestParamInfo<LocationCase>& info) {
        return std::string(info.param.label);
    });

} // namespace
} // namespace pennarow
