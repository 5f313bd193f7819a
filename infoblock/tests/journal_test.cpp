// SPDX-License-Identifier: GPL-3.0-or-later
// The journal: entries come back as they were written, a record that a crash cut anywhere is
// ignored and cut off by the next writer, an entry whose process still runs is not taken for
// an unfinished one, the oldest segments go over the bounds, and nobody else may enter.

#include "temp_folder.h"

#include <pennarow/journal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace pennarow {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// A track whose blocks hold `size` characters before their NUL fill.
JournalTrack Track(const std::string& name, char fill, std::size_t size = 4000) {
    JournalTrack track;
    track.file = fs::path("/tracks") / name;
    track.identity = {7, 42, 4000, 123456789};
    // A run of NULs stands in the middle, with more text after it, so a journal that took the
    // first NUL for the end of a block would lose the last ten characters. For "a.dat" and the
    // default size, 14 + 5 + 2000 + 10 = 2029 bytes come before the fill.
    track.oldBytes = "#ZQ3INFO|Name|" + name + std::string(size / 2, '\0') + std::string(10, fill);
    track.oldBytes.resize(4000, '\0');
    track.newBytes = std::string(size, fill);
    track.newBytes.resize(4000, '\0');
    return track;
}

JournalEntry Entry(const std::string& command, std::vector<JournalTrack> tracks) {
    JournalEntry entry;
    entry.command = command;
    entry.tracks = std::move(tracks);
    return entry;
}

// Opens a journal of its own, so the entries come from the disk and not from the memory of the
// journal that wrote them. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::vector<JournalEntry> ReadAll(const fs::path& folder) {
    Journal::OpenResult opened = Journal::Open(folder);
    EXPECT_FALSE(opened.error) << opened.error.message();
    std::vector<JournalEntry> entries;
    EXPECT_FALSE(opened.journal.Read(entries));
    return entries;
}

std::vector<fs::path> Segments(const fs::path& folder) {
    std::vector<fs::path> segments;
    for (const auto& item : fs::directory_iterator(folder)) {
        // The folder also holds the file "lock", which is not a segment.
        if (item.path().filename().string().starts_with("entries-"))
            segments.push_back(item.path());
    }
    // A directory is listed in no particular order; sorting makes at(0) the same segment on each
    // run.
    std::sort(segments.begin(), segments.end());
    return segments;
}

TEST(Journal, EntriesComeBackWithTheirBlocksAndWhatWasWritten) {
    TempFolder temp;
    const fs::path folder = temp.path() / "state" / "pennarow";
    {
        // This journal lives to the end of the block. Its closing is what later turns the second
        // entry into an unfinished one, as the test process itself runs on.
        Journal::OpenResult opened = Journal::Open(folder);
        ASSERT_FALSE(opened.error) << opened.error.message();
        JournalEntry first = Entry("set --field Name=A", {Track("a.dat", 'a'), Track("b.dat", 'b')});
        // Set on one track only, before Begin, to show that the length is kept per track.
        first.tracks[1].newLength = 20;
        ASSERT_FALSE(opened.journal.Begin(first));
        // The outcome is known only after Begin, so it reaches the disk with Finish. The second
        // track stays unwritten and must read back that way.
        first.tracks[0].written = true;
        ASSERT_FALSE(opened.journal.Finish(first));
        JournalEntry second = Entry("Save", {Track("c.dat", 'c')});
        ASSERT_FALSE(opened.journal.Begin(second));
        EXPECT_EQ(first.number, 1u);
        EXPECT_EQ(second.number, 2u);

        // The second entry's process still runs, so it is not taken for a torn one.
        Journal::OpenResult other = Journal::Open(folder);
        std::vector<JournalEntry> unfinished;
        ASSERT_FALSE(other.journal.Unfinished(unfinished));
        EXPECT_TRUE(unfinished.empty());
    }

    const std::vector<JournalEntry> entries = ReadAll(folder);
    ASSERT_EQ(entries.size(), 2u);
    const JournalEntry& first = entries[0];
    EXPECT_EQ(first.command, "set --field Name=A");
    EXPECT_TRUE(first.finished);
    ASSERT_EQ(first.tracks.size(), 2u);
    const JournalTrack expected = Track("a.dat", 'a');
    EXPECT_EQ(first.tracks[0].file, expected.file);
    // Compared inside EXPECT_TRUE, so a failure does not print two blocks of 4000 bytes.
    EXPECT_TRUE(first.tracks[0].oldBytes == expected.oldBytes);
    EXPECT_TRUE(first.tracks[0].newBytes == expected.newBytes);
    EXPECT_EQ(first.tracks[0].identity.index, 42u);
    EXPECT_EQ(first.tracks[0].identity.modified, 123456789);
    EXPECT_TRUE(first.tracks[0].written);
    EXPECT_FALSE(first.tracks[1].written);
    EXPECT_EQ(first.tracks[1].newLength, std::optional<std::uint64_t>(20));
    EXPECT_FALSE(entries[1].finished);
    // Entry() sets no time, so this one was stamped by the journal.
    EXPECT_GT(entries[1].time, 1600000000);

    // Once its process is gone, the second one is unfinished.
    Journal::OpenResult opened = Journal::Open(folder);
    std::vector<JournalEntry> unfinished;
    ASSERT_FALSE(opened.journal.Unfinished(unfinished));
    ASSERT_EQ(unfinished.size(), 1u);
    EXPECT_EQ(unfinished[0].number, 2u);
}

TEST(Journal, AnEntryCutAtAnyByteIsIgnoredAndCutOffBeforeTheNextOne) {
    TempFolder temp;
    const fs::path model = temp.path() / "model";
    std::uintmax_t before = 0;
    {
        Journal::OpenResult opened = Journal::Open(model);
        JournalEntry first = Entry("first", {Track("a.dat", 'a')});
        ASSERT_FALSE(opened.journal.Begin(first));
        ASSERT_FALSE(opened.journal.Finish(first));
        // The size with only the first entry in the segment marks where the second one starts, and
        // so where the cuts begin.
        before = fs::file_size(Segments(model).at(0));
        // Short fills keep the record small, which matters because the loops below make and check
        // one damaged journal for each byte of it.
        JournalEntry second =
            Entry("second", {Track("b.dat", 'b', 40), Track("c.dat", 'c', 30)});
        ASSERT_FALSE(opened.journal.Begin(second));
    }
    const fs::path segment = Segments(model).at(0);
    const std::string whole = TempFolder::Read(segment);
    // Holds only if both entries went into the same segment; otherwise there would be nothing to
    // cut.
    ASSERT_GT(whole.size(), before);

    // Cut anywhere inside the second entry, and, as a power loss can leave it, with the right
    // length but zeros in place of its last bytes.
    std::vector<std::string> damaged;
    // The first cut removes the second entry completely and the last one takes a single byte. The
    // full length is left out, since that is a good entry.
    for (std::size_t cut = before; cut < whole.size(); ++cut)
        damaged.push_back(whole.substr(0, cut));
    // The length is right here, so a reader that checked only for enough bytes would take the
    // entry as whole.
    for (std::size_t zeros : {9u, 16u, 200u}) {
        std::string zeroed = whole;
        std::fill(zeroed.end() - static_cast<std::ptrdiff_t>(zeros), zeroed.end(), '\0');
        damaged.push_back(zeroed);
    }
    for (const std::string& bytes : damaged) {
        const fs::path folder = temp.path() / "cut";
        fs::remove_all(folder);
        fs::create_directory(folder);
        // The segment keeps its own file name, as that is how it is recognised in the folder.
        TempFolder::WriteFile(folder / segment.filename(), bytes);
        fs::copy_file(model / "lock", folder / "lock");

        std::vector<JournalEntry> entries = ReadAll(folder);
        ASSERT_EQ(entries.size(), 1u) << bytes.size() << " bytes";
        EXPECT_EQ(entries[0].command, "first");

        Journal::OpenResult opened = Journal::Open(folder);
        JournalEntry next = Entry("next", {Track("d.dat", 'd')});
        ASSERT_FALSE(opened.journal.Begin(next));
        // The torn entry's number is given out again, so numbering goes on from the last whole
        // entry.
        EXPECT_EQ(next.number, 2u);
        // Reading again shows that the torn bytes were cut off: had the new record been appended
        // behind them, it could not be told from the damage and would be lost.
        entries = ReadAll(folder);
        ASSERT_EQ(entries.size(), 2u) << bytes.size() << " bytes";
        EXPECT_EQ(entries[1].command, "next");
        EXPECT_TRUE(entries[1].tracks.at(0).newBytes == Track("d.dat", 'd').newBytes);
    }
}

TEST(Journal, TheOldestSegmentsGoOverTheBoundsAndTheNewestStays) {
    struct Case {
        const char* what;
        JournalLimits limits;
        std::size_t kept;
    };
    // A segment size of 1 is passed by any entry, so each gets a segment of its own and the bounds
    // drop them one at a time. Without NUL fill an entry's blocks take 2029 + 4000 = 6029 bytes,
    // so two fit into 13000 and three do not. In the last case even one is too big, yet the newest
    // stays.
    const std::vector<Case> cases = {
        {"entries", {.maxEntries = 5, .maxBytes = 1ull << 30, .segmentBytes = 1}, 5},
        {"bytes", {.maxEntries = 1000, .maxBytes = 13000, .segmentBytes = 1}, 2},
        {"one entry over the bytes", {.maxEntries = 1000, .maxBytes = 10, .segmentBytes = 1}, 1},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        Journal::OpenResult opened = Journal::Open(temp.path() / "j", c.limits);
        for (int i = 1; i <= 12; ++i) {
            JournalEntry entry = Entry("e" + std::to_string(i), {Track("a.dat", 'a')});
            ASSERT_FALSE(opened.journal.Begin(entry)) << c.what;
            ASSERT_FALSE(opened.journal.Finish(entry)) << c.what;
        }
        const std::vector<JournalEntry> entries = ReadAll(temp.path() / "j");
        ASSERT_EQ(entries.size(), c.kept) << c.what;
        EXPECT_EQ(entries.back().command, "e12") << c.what;
        // Dropping old segments does not renumber what is left.
        EXPECT_EQ(entries.back().number, 12u) << c.what;
    }
}

#ifndef _WIN32
TEST(Journal, OnlyItsUserMayEnterIt) {
    TempFolder temp;
    const fs::path folder = temp.path() / "new" / "pennarow";
    Journal::OpenResult opened = Journal::Open(folder);
    ASSERT_FALSE(opened.error);
    JournalEntry entry = Entry("set", {Track("a.dat", 'a')});
    ASSERT_FALSE(opened.journal.Begin(entry));
    // The word struct is needed because stat is also the name of the function.
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Open had to create the parent as well, and that must be just as private.
    ASSERT_EQ(::stat((temp.path() / "new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const fs::path& file : Segments(folder)) {
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    // A folder of the user's own that others may enter is made private; a link is refused.
    const fs::path open = temp.path() / "open";
    fs::create_directory(open);
    // Set explicitly, because the umask may have kept some of these bits off the new folder.
    fs::permissions(open, fs::perms::all);
    ASSERT_FALSE(Journal::Open(open).error);
    ASSERT_EQ(::stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The link leads to a private journal that opens without error, so the refusal can only be due
    // to the link itself.
    fs::create_directory_symlink(folder, temp.path() / "link");
    EXPECT_EQ(Journal::Open(temp.path() / "link").error, make_error_code(JournalError::NotPrivate));

    // A segment replaced by a link is not followed.
    const fs::path segment = Segments(folder).at(0);
    const fs::path elsewhere = temp.path() / "elsewhere";
    TempFolder::WriteFile(elsewhere, "x");
    fs::remove(segment);
    fs::create_symlink(elsewhere, segment);
    JournalEntry next = Entry("set", {Track("a.dat", 'a')});
    // The journal was opened before the segment was swapped, so Begin itself has to notice the
    // link. The next check shows that nothing was written through it.
    EXPECT_TRUE(opened.journal.Begin(next));
    EXPECT_EQ(TempFolder::Read(elsewhere), "x");
}
#endif

} // namespace
} // namespace pennarow
