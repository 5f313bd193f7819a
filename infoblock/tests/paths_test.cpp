// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/paths.h>

#include <gtest/gtest.h>

#include <string>

namespace pennarow {
namespace {

// The style is part of each case, so both sets of rules are tested on whichever platform runs the
// tests.
struct JoinCase {
    PathStyle style;
    std::string folder;
    std::string joined; // with the name "t.dat"
};

TEST(JoinFolderAndName, RootsJoinDirectlyOtherFoldersWithOneSeparator) {
    // Roots must be told by their form and not by their length: "C:a" is as long as "C:\" but gets
    // a separator, and "/ab" does too, while "/" does not.
    for (const JoinCase& c : {
             JoinCase{PathStyle::Windows, "C:\\", "C:\\t.dat"},
             JoinCase{PathStyle::Windows, "C:\\Tracks", "C:\\Tracks\\t.dat"},
             JoinCase{PathStyle::Windows, "C:\\AB", "C:\\AB\\t.dat"},
             JoinCase{PathStyle::Windows, "D:\\Z3\\Old", "D:\\Z3\\Old\\t.dat"},
             JoinCase{PathStyle::Windows, "C:a", "C:a\\t.dat"},
             JoinCase{PathStyle::Posix, "/", "/t.dat"},
             JoinCase{PathStyle::Posix, "/home", "/home/t.dat"},
             JoinCase{PathStyle::Posix, "/a/b", "/a/b/t.dat"},
             JoinCase{PathStyle::Posix, "/ab", "/ab/t.dat"},
         }) {
        EXPECT_EQ(JoinFolderAndName(c.folder, std::string("t.dat"), c.style), c.joined) << c.folder;
    }
}

// The same rules must hold for other character types, with a character outside ASCII once in the
// name and once in the folder.
TEST(JoinFolderAndName, WorksOnWideText) {
    EXPECT_EQ(
        JoinFolderAndName(std::wstring(L"C:\\"), std::wstring(L"\u00e9.dat"), PathStyle::Windows),
        L"C:\\\u00e9.dat");
    EXPECT_EQ(
        JoinFolderAndName(std::u16string(u"/t\u00e9"), std::u16string(u"x.dat"), PathStyle::Posix),
        u"/t\u00e9/x.dat");
}

TEST(FolderWithoutSeparator, DriveRootLosesItsBackslashPosixRootStays) {
    struct Case {
        PathStyle style;
        std::string folder;
        std::string expected;
    };
    // Each style strips only its own separator, so a Posix "C:\" and a Windows "/home/" come back
    // unchanged. Empty text stays empty, so the last character may be looked at only after a check
    // for that. The Posix root is kept because nothing would be left of it.
    for (const Case& c : {
             Case{PathStyle::Windows, "C:\\", "C:"},
             Case{PathStyle::Windows, "C:\\Tracks", "C:\\Tracks"},
             Case{PathStyle::Windows, "C:\\Tracks\\", "C:\\Tracks"},
             Case{PathStyle::Windows, "", ""},
             Case{PathStyle::Posix, "/", "/"},
             Case{PathStyle::Posix, "/home", "/home"},
             Case{PathStyle::Posix, "/home/", "/home"},
             Case{PathStyle::Posix, "C:\\", "C:\\"},
             Case{PathStyle::Windows, "/home/", "/home/"},
         }) {
        EXPECT_EQ(FolderWithoutSeparator(c.folder, c.style), c.expected) << c.folder;
    }
}

TEST(PathStyle, NativeStyleMatchesThePlatform) {
#ifdef _WIN32
    EXPECT_EQ(kNativeStyle, PathStyle::Windows);
    // No style is passed here, which tests that the default is the native one.
    EXPECT_EQ(JoinFolderAndName(std::wstring(L"C:\\"), std::wstring(L"t.dat")), L"C:\\t.dat");
#else
    EXPECT_EQ(kNativeStyle, PathStyle::Posix);
    EXPECT_EQ(JoinFolderAndName(std::string("/"), std::string("t.dat")), "/t.dat");
#endif
}

} // namespace
} // namespace pennarow
