// SPDX-License-Identifier: GPL-3.0-or-later
// Faults injected under the writer: a file size limit that stops the write part-way, a full
// disk, and a file that changes between the click that read it and the save. Every failed
// write must report WriteFailed and leave the file byte for byte as it was.

#include "mounted.h"
#include "sample_track.h"
#include "temp_folder.h"

#include <pennarow/track_file.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pennarow {
namespace {

using testing::Sample;
using testing::TempFolder;
using testing::Fill;
using testing::Mounted;
namespace fs = std::filesystem;

TrackInfo Changed() {
    TrackInfo info = Sample();
    info.Name = "Changed";
    info.Desc = std::string(3000, 'd');
    return info;
}

// A track file of `length` bytes: a block, then racing data that differs from any block.
std::string TrackBytes(std::size_t length) {
    std::string bytes = ComposeBlock(Sample());
    for (std::size_t i = bytes.size(); i < length; ++i)
        bytes += static_cast<char>(i * 7 + 1);
    bytes.resize(length);
    return bytes;
}

// Runs the write in a child process, so that limits and identities set for it end with it.
// Gives the outcome, or -1 when the child did not get to report one.
int WriteInChild(const fs::path& file, const std::function<void()>& prepare = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (prepare)
            prepare();
        _exit(static_cast<int>(WriteTrackInfo(file, Changed()).outcome));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Equal bytes, or where they first differ (a whole track is too long to print).
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first differing at offset " << at;
}

constexpr int kWriteFailed = static_cast<int>(WriteOutcome::WriteFailed);
constexpr int kWritten = static_cast<int>(WriteOutcome::Written);

TEST(WriterFaults, FileSizeLimitStopsTheWriteAndTheFileStaysAsItWas) {
    // Shorter and longer than the block; limits from the first byte to the block's last.
    const std::vector<std::size_t> lengths = {20, 1000, 3999, 4000, 7000};
    const std::vector<rlim_t> limits = {1, 14, 1000, 2000, 3999};
    TempFolder folder;
    for (std::size_t length : lengths) {
        for (rlim_t limit : limits) {
            const std::string before = TrackBytes(length);
            const fs::path file = folder.Write("t.dat", before);
            const int outcome = WriteInChild(file, [limit] {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit value{};
                ::getrlimit(RLIMIT_FSIZE, &value);
                value.rlim_cur = limit;
                if (::setrlimit(RLIMIT_FSIZE, &value) != 0)
                    _exit(100);
            });
            EXPECT_EQ(outcome, kWriteFailed) << length << " bytes, limit " << limit;
            EXPECT_TRUE(SameBytes(TempFolder::Read(file), before))
                << length << " bytes, limit " << limit;
        }
    }
}

TEST(WriterFaults, FullDiskFailsWhereTheBlockNeedsRoomAndLosesNothing) {
    TempFolder folder;
    Mounted disk(folder.path());
    if (const std::string why = disk.MountSmallExt2(folder.path() / "disk.img"); !why.empty())
        GTEST_SKIP() << why;

    // One block of the disk: growing it to 4000 bytes needs three more.
    const std::string shortTrack = TrackBytes(1000);
    TempFolder::WriteFile(disk.path() / "short.dat", shortTrack);
    // The racing data far behind a hole where the rest of the block would go.
    const std::string sparseHead = TrackBytes(1000);
    {
        std::ofstream out(disk.path() / "sparse.dat", std::ios::binary);
        out.write(sparseHead.data(), std::streamsize(sparseHead.size()));
        out.seekp(6000);
        out.write("racing data", 11);
    }
    const std::string sparse = TempFolder::Read(disk.path() / "sparse.dat");
    // A whole block already on the disk: overwriting it needs no room.
    TempFolder::WriteFile(disk.path() / "whole.dat", TrackBytes(5000));
    Fill(disk.path());

    EXPECT_EQ(WriteInChild(disk.path() / "short.dat"), kWriteFailed);
    EXPECT_TRUE(SameBytes(TempFolder::Read(disk.path() / "short.dat"), shortTrack));
    EXPECT_EQ(WriteInChild(disk.path() / "sparse.dat"), kWriteFailed);
    EXPECT_TRUE(SameBytes(TempFolder::Read(disk.path() / "sparse.dat"), sparse));
    EXPECT_EQ(WriteInChild(disk.path() / "whole.dat"), kWritten);
    std::string block = ComposeBlock(Changed());
    block.resize(kBlockSize, '\0');
    EXPECT_TRUE(SameBytes(TempFolder::Read(disk.path() / "whole.dat"),
                          block + TrackBytes(5000).substr(kBlockSize)));
}

TEST(WriterFaults, FileThatChangesBetweenTheClickAndTheSave) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool asNobody = false;
    };
    const std::vector<Case> cases = {
        {"removed", [](const fs::path& f) { fs::remove(f); }},
        {"replaced by a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         }},
        {"replaced by a FIFO",
         [](const fs::path& f) {
             fs::remove(f);
             ::mkfifo(f.c_str(), 0600);
         }},
        {"made read-only", [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read); },
         true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        fs::permissions(folder.path(), fs::perms::all); // nobody may reach the file
        const std::string before = TrackBytes(5000);
        const fs::path file = folder.Write("t.dat", before);
        fs::permissions(file, fs::perms::all);
        ASSERT_EQ(ReadTrackInfo(file).outcome, ReadOutcome::Supported);
        c.change(file);
        const fs::file_status status = fs::symlink_status(file);
        const int outcome = WriteInChild(file, [&c] {
            // Root passes every permission; nobody does not.
            if (c.asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                _exit(100);
        });
        EXPECT_EQ(outcome, kWriteFailed) << c.what;
        EXPECT_EQ(fs::symlink_status(file).type(), status.type()) << c.what;
        if (fs::is_regular_file(status)) {
            EXPECT_TRUE(SameBytes(TempFolder::Read(file), before)) << c.what;
        }
        if (fs::is_directory(status)) {
            EXPECT_TRUE(fs::is_empty(file)) << c.what;
        }
    }
}

TEST(WriterFaults, DiskTurnedReadOnlyBetweenTheClickAndTheSave) {
    TempFolder folder;
    Mounted disk(folder.path());
    if (const std::string why = disk.MountTmpfs("size=64k"); !why.empty())
        GTEST_SKIP() << why;
    const std::string before = TrackBytes(5000);
    const fs::path file = disk.path() / "t.dat";
    TempFolder::WriteFile(file, before);
    ASSERT_EQ(ReadTrackInfo(file).outcome, ReadOutcome::Supported);
    ASSERT_TRUE(disk.RemountReadOnly());
    EXPECT_EQ(WriteInChild(file), kWriteFailed);
    EXPECT_TRUE(SameBytes(TempFolder::Read(file), before));
}

} // namespace
} // namespace pennarow
