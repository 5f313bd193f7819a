#include "pennarow/checker_script.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(ComposePosixScript("/home/me/ZQ3 Tracks", "Oval.dat"),
              "cd / || exit\n"
              "cd '/home/me/ZQ3 Tracks' || exit\n"
              "exec 3<'$$AA$$.exe' || exit\n"
              "'./$$AA$$.exe' 'Oval.dat' 3<&-\n"
              "[ '$$AA$$.exe' -ef /dev/fd/3 ] && rm -f '$$AA$$.exe'\n");
}

TEST(PosixScript, WindowsCheckerRunsThroughWine) {
    EXPECT_NE(ComposePosixScript("/t", "it's.dat", "/usr/bin/wine")
                  .find("\n'/usr/bin/wine' './$$AA$$.exe' 'it'\\''s.dat' 3<&-\n"),
              std::string::npos);
}

TEST(PosixScript, RootFolder) {
    EXPECT_NE(ComposePosixScript("/", "a.dat").find("\ncd '/' || exit\n"), std::string::npos);
}

TEST(Guard, EachInterpreterCharacterStopsTheLaunch) {
    for (char c : std::string("&|<>^%\"")) {
        const std::string text = std::string("Track ") + c + " 1.dat";
        EXPECT_TRUE(HasInterpreterCharacter<char>(text)) << c;
        const std::wstring wide = std::wstring(L"Track ") + wchar_t(c) + L".dat";
        EXPECT_TRUE(HasInterpreterCharacter<wchar_t>(wide)) << c;
    }
}

TEST(Guard, OtherCharactersPass) {
    EXPECT_FALSE(HasInterpreterCharacter<char>("C:\\Games\\ZQ3 (old) it's $x; `a` !~-=+[]{}@#,."));
    EXPECT_FALSE(HasInterpreterCharacter<char>(""));
    EXPECT_FALSE(HasInterpreterCharacter<char>("Pist\xe9s \xa6"));
    // A wide character whose low byte is a special one is not that character.
    EXPECT_FALSE(HasInterpreterCharacter<wchar_t>(std::wstring(1, wchar_t(0x2026))));
}

} // namespace
} // namespace pennarow
