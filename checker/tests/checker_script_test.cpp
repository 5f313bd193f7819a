// SPDX-License-Identifier: GPL-3.0-or-later
#include "pennarow/checker_location.h"
#include "pennarow/checker_script.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <ostream>
#include <string>
#include <vector>

namespace pennarow {
namespace {

// Pins down the text that the batch and shell composers give, along with their quoting helpers,
// the folder lookup and the cleaning of a command search path. Nothing is launched: the tests pass
// in literal strings and compare what comes back, so a changed blank or line end in a whole script
// shows up here. Whole batch scripts go through this helper, which fixes the character type to
// char, and the folder lookup runs one test body over a table of environments.
std::string Script(std::string_view folder, std::string_view copy, std::string_view name) {
    return ComposeWindowsScript<char>(folder, copy, name);
}

// The run depends on the cd before it through errorlevel, while del has no condition, so the copy
// goes even when the folder could not be entered.
TEST(WindowsScript, FiveLinesEndedByCrLf) {
    EXPECT_EQ(
        Script("D:\\Games\\ZQ3 Tracks", "C:\\Users\\me\\Pennarow\\$$AA$$.exe", "my track.dat"),
        "D:\r\n"
        "cd\\\r\n"
        "cd \"D:\\Games\\ZQ3 Tracks\"\r\n"
        "if not errorlevel 1 \"C:\\Users\\me\\Pennarow\\$$AA$$.exe\" my track.dat\r\n"
        "del \"C:\\Users\\me\\Pennarow\\$$AA$$.exe\"\r\n");
}

TEST(WindowsScript, DriveRootIsChangedToByTheDriveAlone) {
    EXPECT_EQ(Script("C:", "C:\\P\\$$AA$$.exe", "Oval.dat"), "C:\r\n"
                                                             "cd\\\r\n"
                                                             "cd \"C:\"\r\n"
                                                             "if not errorlevel 1 "
                                                             "\"C:\\P\\$$AA$$.exe\" Oval.dat\r\n"
                                                             "del \"C:\\P\\$$AA$$.exe\"\r\n");
}

// Outside quotes the interpreter acts on & ^ ( ) < > | and expands %; inside them only %.
TEST(WindowsScript, NamesAreEscapedForTheInterpreter) {
    // The same ^ stays single in the quoted folder but doubles in the bare file name, and %
    // doubles in both.
    EXPECT_EQ(Script("C:\\Tracks & Mods (%OS%) ^", "C:\\a&b %x%\\$$AA$$.exe",
                     "b&mkdir x&(1)^%OS%|<>;,=!'.dat"),
              "C:\r\n"
              "cd\\\r\n"
              "cd \"C:\\Tracks & Mods (%%OS%%) ^\"\r\n"
              "if not errorlevel 1 \"C:\\a&b %%x%%\\$$AA$$.exe\" b^&mkdir "
              "x^&^(1^)^^%%OS%%^|^<^>;,=!'.dat\r\n"
              "del \"C:\\a&b %%x%%\\$$AA$$.exe\"\r\n");
}

TEST(WindowsScript, WideCharactersWhoseLowByteIsSpecialStayAsTheyAre) {
    // U+2026 and U+FF06 end in 0x26, the byte of "&".
    EXPECT_EQ(EscapeForBatch<wchar_t>(L"\u2026\uff06&"), L"\u2026\uff06^&");
    // 0xA6 is the byte of "&" with its top bit set, so it must not be taken for one.
    EXPECT_EQ(EscapeForBatch<char>("Pist\xe9s \xa6"), "Pist\xe9s \xa6");
}

// Parts the console code page cannot spell (here: anything but ASCII) take their 8.3 names.
TEST(SpellablePath, ReplacesOnlyThePartsThatNeedIt) {
    const auto ascii = [](std::string_view part) {
        // Without the cast, 0xE9 is negative where char is signed and would pass as ASCII.
        return std::all_of(part.begin(), part.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    // Games and Oval.dat keep their long spelling although the short path offers GAMES and
    // OVAL.DAT.
    EXPECT_EQ(SpellablePath<char>("C:\\Games\\Pist\xe9s\\Oval.dat", "C:\\GAMES\\PISTS~1\\OVAL.DAT",
                                  ascii),
              "C:\\Games\\PISTS~1\\Oval.dat");
    EXPECT_EQ(SpellablePath<char>("C:\\Games", "C:\\GAMES", ascii), "C:\\Games");
    // A volume without 8.3 names gives the long name back.
    EXPECT_EQ(SpellablePath<char>("D:\\Pist\xe9s", "D:\\Pist\xe9s", ascii), std::nullopt);
    // Three parts against two cannot be paired up, so there is no result.
    EXPECT_EQ(SpellablePath<char>("D:\\a\\Pist\xe9s", "D:\\PISTS~1", ascii), std::nullopt);
}

TEST(ShellQuote, SingleQuotesEverythingAndEscapesQuotes) {
    // An empty name still needs its quotes, or the argument would vanish from the command.
    EXPECT_EQ(QuoteForShell(""), "''");
    EXPECT_EQ(QuoteForShell("a b"), "'a b'");
    // The quote ends the string, an escaped quote follows, and a new string opens for the rest.
    EXPECT_EQ(QuoteForShell("it's"), "'it'\\''s'");
    // Unquoted, or in double quotes, the shell would replace $$ with its process id.
    EXPECT_EQ(QuoteForShell("$$AA$$.exe"), "'$$AA$$.exe'");
    EXPECT_EQ(QuoteForShell("''"), "''\\'''\\'''");
}

// rm has to come before rmdir, which removes only an empty folder.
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
    // The leading line break in the searched text proves that wine is the first word of its
    // command.
    EXPECT_NE(ComposePosixScript("/t", "it's.dat", "/w", "/usr/bin/wine")
                  .find("\n'/usr/bin/wine' '/w/$$AA$$.exe' 'it'\\''s.dat' 3<&- 4<&- 5<&-\n"),
              std::string::npos);
}

TEST(PosixScript, RootFolder) {
    // Starting at the line break skips the unquoted "cd /" that opens the script.
    EXPECT_NE(ComposePosixScript("/", "a.dat", "/w").find("\ncd '/' && "), std::string::npos);
}

// A null pointer stands for an unset variable, as distinct from one set to an empty string.
struct LocationCase {
    const char* label;
    const char* dataHome;
    const char* home;
    const char* runtimeDir;
    std::vector<std::string> checkerFolders;
    std::vector<std::string> workFolders; // for a checker found in the last checker folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure would print the raw bytes of the struct.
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
    // back() needs a list that is not empty. With no home the list holds just /opt/pennarow, so
    // the program's folder is also the one expected for the script.
    EXPECT_EQ(WorkFolders(checkers.back(), c.runtimeDir), c.workFolders);
}

// A relative "data" falls back to the home folder, while a relative "run" has no substitute and
// drops the second work folder. A home of "/" must not give a doubled slash.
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
        // The label becomes the end of the test's name, as in
        // Environment/Location.LookupOrder/NoHome, so labels must be unique and free of blanks and
        // punctuation.
        return std::string(info.param.label);
    });

// Entries that would find a command in the current folder (the track's) are left out.
TEST(CleanPath, KeepsOnlyAbsoluteEntries) {
    EXPECT_EQ(CleanPath("/usr/local/bin:/usr/bin:/bin"), "/usr/local/bin:/usr/bin:/bin");
    // An empty entry, here at the front, in the middle and at the end, means the current folder to
    // a POSIX search.
    EXPECT_EQ(CleanPath(":/usr/bin::/bin:"), "/usr/bin:/bin");
    EXPECT_EQ(CleanPath(".:bin:./x:/opt/wine/bin"), "/opt/wine/bin");
    // When no entry is left, the result is a fixed default rather than an empty path, which could
    // itself mean the current folder.
    EXPECT_EQ(CleanPath(""), "/usr/bin:/bin");
    EXPECT_EQ(CleanPath(".::"), "/usr/bin:/bin");
    EXPECT_EQ(CleanPath(nullptr), "/usr/bin:/bin");
}

} // namespace
} // namespace pennarow
