// SPDX-License-Identifier: GPL-3.0-or-later
// What only Windows has: wide-character paths, the ANSI code page, the read-only attribute and
// share modes.

#include "sample_track.h"
#include "temp_folder.h"

#include <pennarow/codepage.h>
#include <pennarow/track_file.h>
#include <pennarow/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pennarow {
namespace {

using testing::Sample;
using testing::TempFolder;
using testing::TrackBytes;

TEST(WindowsFiles, TrackPathWithCharactersOutsideTheCodePageOpensAndSaves) {
    TempFolder temp;
    // Greek, Cyrillic and Japanese have no place in code page 1252, so only the wide-character
    // calls can reach this file.
    const std::filesystem::path folder = temp.path() / L"Strecke \u00c4\u03a9\u0416\u65e5";
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / L"\u00e9t\u00e9 \u0436\u30b3.dat";
    TempFolder::WriteFile(file, TrackBytes(Sample()));

    const ReadResult read = ReadTrackInfo(file);
    ASSERT_EQ(read.outcome, ReadOutcome::Supported) << read.error.message();
    EXPECT_EQ(read.info, Sample());

    TrackInfo changed = Sample();
    changed.Name = "Oval II";
    const WriteResult written = WriteTrackInfo(file, changed);
    ASSERT_EQ(written.outcome, WriteOutcome::Written) << written.error.message();
    EXPECT_EQ(ReadTrackInfo(file).info, changed);
    EXPECT_TRUE(TempFolder::Read(file) == TrackBytes(changed));

    // Never created: a missing file with such a name stays missing.
    const std::filesystem::path missing = folder / L"\u0436missing.dat";
    EXPECT_EQ(WriteTrackInfo(missing, Sample()).outcome, WriteOutcome::WriteFailed);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(WindowsFiles, EveryByteButNulAndBarSurvivesTheAnsiCodePage) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '|')
            bytes += static_cast<char>(b);
    }
    // The window shows decoded text and saves what it encodes from it.
    EXPECT_EQ(EncodeCodePage(DecodeCodePage(bytes)), bytes);

    TempFolder temp;
    const auto file = temp.Write("all.dat", TrackBytes(Sample()));
    TrackInfo info = Sample();
    info.Desc = bytes;
    ASSERT_EQ(WriteTrackInfo(file, info).outcome, WriteOutcome::Written);
    EXPECT_EQ(ReadTrackInfo(file).info.Desc, bytes);

    if (GetACP() != 1252)
        GTEST_SKIP() << "the characters below belong to code page 1252; this one is " << GetACP();
    EXPECT_EQ(DecodeCodePage("\x80\xe9\xff"), u"\u20ac\u00e9\u00ff");
    EXPECT_EQ(EncodeCodePage(u"\u20ac\u00e9\u0100"), "\x80\xe9?");
}

TEST(WindowsFiles, ReadOnlyFileIsReadButNotWritten) {
    TempFolder temp;
    const std::string bytes = TrackBytes(Sample());
    const auto file = temp.Write("locked.dat", bytes);
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(ReadTrackInfo(file).outcome, ReadOutcome::Supported);
    TrackInfo changed = Sample();
    changed.Name = "Changed";
    EXPECT_EQ(WriteTrackInfo(file, changed).outcome, WriteOutcome::WriteFailed);

    // Lets the folder be removed afterwards.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(TempFolder::Read(file) == bytes);
}

TEST(WindowsFiles, FileHeldOpenByAnotherHandleFailsCleanly) {
    struct Case {
        const char* what;
        DWORD access;
        DWORD share;
        ReadOutcome read;
        WriteOutcome write;
    };
    const std::vector<Case> cases = {
        {"reading, sharing nothing", GENERIC_READ, 0, ReadOutcome::ReadFailed,
         WriteOutcome::WriteFailed},
        {"writing, sharing nothing", GENERIC_WRITE, 0, ReadOutcome::ReadFailed,
         WriteOutcome::WriteFailed},
        {"reading, sharing reading", GENERIC_READ, FILE_SHARE_READ, ReadOutcome::Supported,
         WriteOutcome::WriteFailed},
        {"reading, sharing all", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         ReadOutcome::Supported, WriteOutcome::Written},
        // A second writer is kept out so that two saves never mix their bytes.
        {"writing, sharing all", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
         ReadOutcome::Supported, WriteOutcome::WriteFailed},
    };
    TrackInfo changed = Sample();
    changed.Name = "Changed";
    for (const Case& c : cases) {
        TempFolder temp;
        const std::string bytes = TrackBytes(Sample());
        const auto file = temp.Write("held.dat", bytes);
        {
            UniqueHandle other(CreateFileW(file.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_NE(other.get(), INVALID_HANDLE_VALUE) << c.what;
            EXPECT_EQ(ReadTrackInfo(file).outcome, c.read) << c.what;
            EXPECT_EQ(WriteTrackInfo(file, changed).outcome, c.write) << c.what;
        }
        const std::string after = TempFolder::Read(file);
        EXPECT_TRUE(after == (c.write == WriteOutcome::Written ? TrackBytes(changed) : bytes))
            << c.what;
    }
}

TEST(WindowsFiles, FoldersAndDevicesAreNotTrackFiles) {
    TempFolder temp;
    for (const std::filesystem::path& path :
         {temp.path(), std::filesystem::path(L"NUL"), std::filesystem::path(L"\\\\.\\NUL")}) {
        EXPECT_EQ(ReadTrackInfo(path).outcome, ReadOutcome::ReadFailed) << path.string();
        EXPECT_EQ(WriteTrackInfo(path, Sample()).outcome, WriteOutcome::WriteFailed)
            << path.string();
    }
}

} // namespace
} // namespace pennarow
