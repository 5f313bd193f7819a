// SPDX-License-Identifier: GPL-3.0-or-later
// The batch write: planned under the lock from the bytes on disk, journaled before the first
// write, refused whole when the journal cannot be written; undo puts back every byte and leaves
// a file changed since alone; a lock held elsewhere is waited for and then reported.

#include "sample_track.h"
#include "temp_folder.h"

#include <pennarow/batch_write.h>
#include <pennarow/info_block.h>
#include <pennarow/track_file.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pennarow {
namespace {

using testing::Sample;
using testing::TempFolder;
using testing::TrackBytes;
namespace fs = std::filesystem;

std::string Block(const TrackInfo& info) {
    std::string block = ComposeBlock(info);
    block.resize(kBlockSize, '\0');
    return block;
}

// A planner that sets one field and keeps every other as it is on disk.
TrackPlanner SetField(Field field, std::string value) {
    return [field, value](std::size_t, std::string_view current) {
        TrackInfo info = WalkBlock(current);
        TrackPlan plan;
        if (FieldValue(info, field) == value)
            return plan;
        FieldValue(info, field) = value;
        plan.verdict = PlanVerdict::Write;
        plan.bytes = Block(info);
        return plan;
    };
}

BatchOptions Options(const TempFolder& temp, std::string command = "test") {
    BatchOptions options;
    options.command = std::move(command);
    options.journalFolder = temp.path() / "journal";
    options.lockWait = std::chrono::milliseconds(100);
    return options;
}

std::vector<BatchTrack> Tracks(const std::vector<fs::path>& files) {
    std::vector<BatchTrack> tracks;
    for (const fs::path& file : files)
        tracks.push_back({file, std::nullopt});
    return tracks;
}

std::vector<JournalEntry> Entries(const TempFolder& temp) {
    Journal::OpenResult opened = Journal::Open(temp.path() / "journal");
    std::vector<JournalEntry> entries;
    EXPECT_FALSE(opened.journal.Read(entries));
    return entries;
}

TEST(BatchWrite, EachTrackGetsItsOwnOutcomeAndTheWrittenOnesOneJournalEntry) {
    TempFolder temp;
    const fs::path written = temp.Write("written.dat", TrackBytes(Sample()));
    TrackInfo named = Sample();
    named.Name = "Ring";
    const fs::path left = temp.Write("left.dat", TrackBytes(named));
    const fs::path foreign = temp.Write("foreign.dat", std::string(5000, 'x'));
    const fs::path missing = temp.path() / "missing.dat";

    const BatchResult result =
        WriteBatch(Tracks({written, left, foreign, missing}), SetField(Field::Name, "Ring"),
                   Options(temp, "set --field Name=Ring"));
    ASSERT_EQ(result.outcome, BatchOutcome::Done);
    ASSERT_EQ(result.tracks.size(), 4u);
    EXPECT_EQ(result.tracks[0].outcome, TrackOutcome::Written);
    EXPECT_EQ(result.tracks[1].outcome, TrackOutcome::Left);
    EXPECT_EQ(result.tracks[2].outcome, TrackOutcome::NotSupported);
    EXPECT_EQ(result.tracks[3].outcome, TrackOutcome::Failed);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(TempFolder::Read(written) == TrackBytes(named));
    EXPECT_TRUE(TempFolder::Read(foreign) == std::string(5000, 'x'));

    const std::vector<JournalEntry> entries = Entries(temp);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].number, result.entry);
    EXPECT_EQ(entries[0].command, "set --field Name=Ring");
    EXPECT_TRUE(entries[0].finished);
    ASSERT_EQ(entries[0].tracks.size(), 1u);
    EXPECT_TRUE(entries[0].tracks[0].file.is_absolute());
    EXPECT_TRUE(entries[0].tracks[0].oldBytes == TrackBytes(Sample()).substr(0, kBlockSize));
    EXPECT_TRUE(entries[0].tracks[0].written);
}

TEST(BatchWrite, AFileThatIsNotWhatTheCallerExpectsIsLeftAlone) {
    TempFolder temp;
    const std::string bytes = TrackBytes(Sample());
    const fs::path file = temp.Write("t.dat", bytes);
    TrackInfo stale = Sample();
    stale.Year = "1987";
    const std::vector<BatchTrack> tracks = {{file, Block(stale)}};
    const BatchResult result = WriteBatch(tracks, SetField(Field::Name, "X"), Options(temp));
    EXPECT_EQ(result.tracks.at(0).outcome, TrackOutcome::Changed);
    EXPECT_TRUE(result.tracks[0].before == bytes.substr(0, kBlockSize));
    EXPECT_TRUE(TempFolder::Read(file) == bytes);
    EXPECT_TRUE(Entries(temp).empty());
}

TEST(BatchWrite, UndoPutsBackEveryByteRefusesAChangedFileAndCanItselfBeUndone) {
    TempFolder temp;
    const std::string longBytes = TrackBytes(Sample());
    std::string shortBytes = ComposeBlock(Sample()); // a file shorter than the block
    const std::string changedBytes = TrackBytes(Sample(), 10);
    const fs::path longFile = temp.Write("long.dat", longBytes);
    const fs::path shortFile = temp.Write("short.dat", shortBytes);
    const fs::path changedFile = temp.Write("changed.dat", changedBytes);

    const BatchResult set = WriteBatch(Tracks({longFile, shortFile, changedFile}),
                                       SetField(Field::Author, "Bob"), Options(temp, "set"));
    for (const TrackReport& report : set.tracks)
        ASSERT_EQ(report.outcome, TrackOutcome::Written);
    EXPECT_EQ(fs::file_size(shortFile), kBlockSize);
    TrackInfo other = Sample();
    other.Country = "FR";
    ASSERT_EQ(WriteTrackInfo(changedFile, other).outcome, WriteOutcome::Written);
    const std::string changedSince = TempFolder::Read(changedFile);

    std::vector<JournalEntry> entries = Entries(temp);
    ASSERT_EQ(entries.size(), 1u);
    const BatchResult dry = UndoEntry(entries[0], Options(temp, "undo"), true);
    EXPECT_EQ(dry.tracks.at(0).outcome, TrackOutcome::Left);
    EXPECT_EQ(dry.tracks.at(2).outcome, TrackOutcome::Refused);
    EXPECT_EQ(fs::file_size(shortFile), kBlockSize);

    const BatchResult undo = UndoEntry(entries[0], Options(temp, "undo"));
    ASSERT_EQ(undo.tracks.size(), 3u);
    EXPECT_EQ(undo.tracks[0].outcome, TrackOutcome::Written);
    EXPECT_EQ(undo.tracks[1].outcome, TrackOutcome::Written);
    EXPECT_EQ(undo.tracks[2].outcome, TrackOutcome::Refused);
    EXPECT_TRUE(TempFolder::Read(longFile) == longBytes);
    EXPECT_TRUE(TempFolder::Read(shortFile) == shortBytes);
    EXPECT_TRUE(TempFolder::Read(changedFile) == changedSince);

    // Undoing the undo writes the set again; undoing an entry twice finds nothing to do.
    entries = Entries(temp);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(UndoEntry(entries[0], Options(temp)).tracks.at(0).outcome, TrackOutcome::Left);
    const BatchResult redo = UndoEntry(entries[1], Options(temp, "undo"));
    EXPECT_EQ(redo.tracks.size(), 2u);
    TrackInfo bob = Sample();
    bob.Author = "Bob";
    EXPECT_EQ(ReadTrackInfo(longFile).info, bob);
    EXPECT_EQ(ReadTrackInfo(shortFile).info, bob);
    EXPECT_EQ(fs::file_size(shortFile), kBlockSize);
}

TEST(BatchWrite, AJournalThatCannotBeWrittenRefusesTheWholeBatch) {
    TempFolder temp;
    const std::string bytes = TrackBytes(Sample());
    const fs::path file = temp.Write("t.dat", bytes);
    BatchOptions options = Options(temp);
    options.journalFolder = temp.Write("not-a-folder", "x") / "journal";

    const BatchResult refused = WriteBatch(Tracks({file}), SetField(Field::Name, "X"), options);
    EXPECT_EQ(refused.outcome, BatchOutcome::JournalFailed);
    EXPECT_TRUE(refused.journalError);
    EXPECT_EQ(refused.tracks.at(0).outcome, TrackOutcome::NotWritten);
    EXPECT_TRUE(TempFolder::Read(file) == bytes);

    options.journal = JournalMode::Off;
    const BatchResult unjournaled = WriteBatch(Tracks({file}), SetField(Field::Name, "X"), options);
    EXPECT_EQ(unjournaled.tracks.at(0).outcome, TrackOutcome::Written);
    EXPECT_EQ(unjournaled.entry, 0u);
    EXPECT_EQ(ReadTrackInfo(file).info.Name, "X");
}

TEST(BatchWrite, ATrackLockedByAnotherWriterIsWaitedForThenReportedBusy) {
    TempFolder temp;
    const std::string bytes = TrackBytes(Sample());
    const fs::path file = temp.Write("t.dat", bytes);
    TrackLockResult held = LockTrack(file);
    ASSERT_EQ(held.outcome, LockOutcome::Locked);

    const auto start = std::chrono::steady_clock::now();
    const BatchResult busy = WriteBatch(Tracks({file}), SetField(Field::Name, "X"), Options(temp));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(busy.tracks.at(0).outcome, TrackOutcome::Busy);
    EXPECT_TRUE(TempFolder::Read(file) == bytes);

    // Reading takes no lock.
    EXPECT_EQ(ReadTrackInfo(file).outcome, ReadOutcome::Supported);
    ASSERT_FALSE(held.lock.Close());
    EXPECT_EQ(WriteBatch(Tracks({file}), SetField(Field::Name, "X"), Options(temp))
                  .tracks.at(0)
                  .outcome,
              TrackOutcome::Written);
}

} // namespace
} // namespace pennarow
