// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the tracks of a listed folder: the kinds the listing gives, and a reader that keeps
// its buffer from file to file yet gives each file exactly what ReadTrackInfo gives it.

#include "sample_track.h"
#include "temp_folder.h"

#include <pennarow/track_reader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace pennarow {
namespace {

namespace fs = std::filesystem;
using testing::Sample;
using testing::TempFolder;
using testing::TrackBytes;

std::map<fs::path, EntryKind> Listed(const OpenFolder& folder) {
    std::vector<FolderEntry> entries;
    EXPECT_FALSE(folder.List(entries));
    std::map<fs::path, EntryKind> kinds;
    for (const FolderEntry& entry : entries)
        kinds[entry.name] = entry.kind;
    return kinds;
}

TEST(OpenFolder, ListsEveryEntryWithItsKindAndOpensOnlyRealSubfolders) {
    TempFolder folder;
    folder.Write("a.dat", TrackBytes(Sample()));
    fs::create_directory(folder.path() / "sub");
    std::error_code error;
    const OpenFolder open = OpenFolder::Open(folder.path(), error);
    ASSERT_FALSE(error) << error.message();
    std::map<fs::path, EntryKind> expected{{"a.dat", EntryKind::File}, {"sub", EntryKind::Folder}};
#ifndef _WIN32
    fs::create_directory_symlink("sub", folder.path() / "subLink");
    expected["subLink"] = EntryKind::Link;
#endif
    EXPECT_EQ(Listed(open), expected);
    // Listing twice gives the same entries.
    EXPECT_EQ(Listed(open), expected);

    const OpenFolder sub = open.OpenChild({fs::path("sub").native(), EntryKind::Folder}, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(sub.path(), folder.path() / "sub");
#ifndef _WIN32
    EXPECT_TRUE(open.LeadsToFolder({fs::path("subLink").native(), EntryKind::Link}));
    open.OpenChild({fs::path("subLink").native(), EntryKind::Link}, error);
    EXPECT_EQ(error, std::errc::not_a_directory);
#endif
    OpenFolder::Open(folder.path() / "a.dat", error);
    EXPECT_EQ(error, std::errc::not_a_directory);
}

// A short file after a long one, a file without the magic and a missing one: nothing of an
// earlier file shows through the reused buffer or fields.
TEST(TrackReader, ReusedBufferGivesEachFileWhatReadTrackInfoGives) {
    TempFolder folder;
    TrackInfo longer = Sample();
    longer.Desc.assign(900, 'd');
    folder.Write("1.dat", TrackBytes(longer));
    folder.Write("2.dat", ComposeBlock(Sample()).substr(0, 40));
    folder.Write("3.dat", "no block here");
    folder.Write("4.dat", TrackBytes(Sample()));
    std::error_code error;
    const OpenFolder open = OpenFolder::Open(folder.path(), error);
    std::vector<FolderEntry> entries;
    ASSERT_FALSE(open.List(entries));
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    entries.push_back({fs::path("5.dat").native(), EntryKind::File}); // gone since the listing

    TrackReader listed;
    TrackReader named;
    for (const FolderEntry& entry : entries) {
        const ReadResult expected = ReadTrackInfo(folder.path() / entry.name);
        for (const ReadResult* read :
             {&listed.Read(open, entry), &named.Read(folder.path() / entry.name)}) {
            EXPECT_EQ(read->outcome, expected.outcome) << fs::path(entry.name);
            EXPECT_EQ(read->error, expected.error) << fs::path(entry.name);
            EXPECT_EQ(read->info, expected.info) << fs::path(entry.name);
        }
    }
    EXPECT_EQ(listed.Read(open, entries[3]).info, Sample());
}

} // namespace
} // namespace pennarow
