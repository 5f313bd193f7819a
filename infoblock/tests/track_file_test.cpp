#include "sample_track.h"
#include "temp_folder.h"

#include <pennarow/codepage.h>
#include <pennarow/track_file.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pennarow {
namespace {

using testing::Sample;
using testing::TempFolder;
using testing::TrackBytes;

std::string Padded(std::string block) {
    block.resize(kBlockSize, '\0');
    return block;
}

TEST(ReadTrackInfo, OutcomeFollowsTheFirstFourteenBytes) {
    TempFolder folder;
    struct Case {
        std::string bytes;
        ReadOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"", ReadOutcome::NotSupported},
        {"#ZQ3INFO|Name", ReadOutcome::NotSupported},
        {"#ZQ3INFO|Name|", ReadOutcome::Supported},
        {"#zq3info|NAME|x|", ReadOutcome::Supported},
        {"#ZQ3INFO|Nane|x|", ReadOutcome::NotSupported},
        {" #ZQ3INFO|Name|", ReadOutcome::NotSupported},
        {TrackBytes(Sample()), ReadOutcome::Supported},
    };
    for (const Case& c : cases) {
        const auto file = folder.Write("t.dat", c.bytes);
        EXPECT_EQ(ReadTrackInfo(file).outcome, c.outcome) << '"' << c.bytes.substr(0, 20) << '"';
    }
}

TEST(ReadTrackInfo, GivesTheFieldsOfTheFirst2000Bytes) {
    TempFolder folder;
    EXPECT_EQ(ReadTrackInfo(folder.Write("t.dat", TrackBytes(Sample()))).info, Sample());

    TrackInfo info = Sample();
    info.Desc = std::string(3000, 'd');
    const std::string block = ComposeBlock(info);
    const auto file = folder.Write("long.dat", block);
    const std::size_t descStart = block.find("|Desc|") + 6;
    const ReadResult read = ReadTrackInfo(file);
    EXPECT_EQ(read.outcome, ReadOutcome::Supported);
    EXPECT_EQ(read.info.Desc, std::string(kReadSize - descStart, 'd'));
    EXPECT_EQ(ReadTrackInfo(file).info, read.info); // nothing carries over between reads
}

TEST(ReadTrackInfo, WhatIsNotARegularFileFailsAtOnce) {
    TempFolder folder;
    std::vector<std::filesystem::path> paths = {folder.path() / "missing.dat"};
    std::filesystem::create_directory(folder.path() / "folder.dat");
    paths.push_back(folder.path() / "folder.dat");
#ifndef _WIN32
    // Opening a FIFO without a writer would wait forever without care.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.dat").c_str(), 0600), 0);
    paths.push_back(folder.path() / "fifo.dat");
    paths.push_back("/dev/zero");
#endif
    for (const auto& path : paths) {
        const ReadResult read = ReadTrackInfo(path);
        EXPECT_EQ(read.outcome, ReadOutcome::ReadFailed) << path;
        EXPECT_TRUE(read.error) << path;
    }
}

TEST(WriteTrackInfo, OverwritesTheFirst4000BytesOnly) {
    TempFolder folder;
    TrackInfo old = Sample();
    old.Desc = std::string(500, 'o');
    std::string before = TrackBytes(old);
    before.replace(before.find(kCreatedText), kCreatedText.size(), "someone else's credit");
    const auto file = folder.Write("t.dat", before);

    const WriteResult result = WriteTrackInfo(file, Sample());
    ASSERT_EQ(result.outcome, WriteOutcome::Written);
    const std::string after = TempFolder::Read(file);
    EXPECT_EQ(after.substr(0, kBlockSize), Padded(ComposeBlock(Sample())));
    EXPECT_EQ(after.substr(kBlockSize), before.substr(kBlockSize));

    ASSERT_EQ(WriteTrackInfo(file, Sample()).outcome, WriteOutcome::Written);
    EXPECT_EQ(TempFolder::Read(file), after);
    EXPECT_EQ(ReadTrackInfo(file).info, Sample());
}

TEST(WriteTrackInfo, GrowsAShortFileTo4000Bytes) {
    TempFolder folder;
    const auto file = folder.Write("short.dat", "#ZQ3INFO|Name|x|");
    ASSERT_EQ(WriteTrackInfo(file, TrackInfo{}).outcome, WriteOutcome::Written);
    EXPECT_EQ(TempFolder::Read(file), Padded(ComposeBlock(TrackInfo{})));
}

TEST(WriteTrackInfo, SizeLimitIs4000Characters) {
    TempFolder folder;
    const std::string before = TrackBytes(Sample());
    const auto file = folder.Write("t.dat", before);
    TrackInfo info = Sample();
    info.Desc += std::string(kBlockSize - ComposeBlock(info).size(), 'd');
    ASSERT_EQ(ComposeBlock(info).size(), kBlockSize);

    ASSERT_EQ(WriteTrackInfo(file, info).outcome, WriteOutcome::Written);
    const std::string written = TempFolder::Read(file);
    EXPECT_EQ(written.substr(0, kBlockSize), ComposeBlock(info)); // no NUL at all
    EXPECT_EQ(written.substr(kBlockSize), before.substr(kBlockSize));

    info.Desc += 'd';
    const WriteResult tooLong = WriteTrackInfo(file, info);
    EXPECT_EQ(tooLong.outcome, WriteOutcome::TooLong);
    EXPECT_EQ(tooLong.length, 4001u);
    EXPECT_EQ(TempFolder::Read(file), written);
    // The size test comes before any file is opened.
    EXPECT_EQ(WriteTrackInfo(folder.path() / "missing.dat", info).outcome, WriteOutcome::TooLong);
}

TEST(WriteTrackInfo, NeverCreatesAFileOrWritesIntoOtherKinds) {
    TempFolder folder;
    const auto missing = folder.path() / "missing.dat";
    EXPECT_EQ(WriteTrackInfo(missing, Sample()).outcome, WriteOutcome::WriteFailed);
    EXPECT_FALSE(std::filesystem::exists(missing));

    std::filesystem::create_directory(folder.path() / "folder.dat");
    EXPECT_EQ(WriteTrackInfo(folder.path() / "folder.dat", Sample()).outcome,
              WriteOutcome::WriteFailed);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.dat").c_str(), 0600), 0);
    EXPECT_EQ(WriteTrackInfo(folder.path() / "fifo.dat", Sample()).outcome,
              WriteOutcome::WriteFailed);
#endif
}

#ifndef _WIN32
// Root ignores permission bits; acting as nobody for a moment makes them count.
class Unprivileged {
public:
    Unprivileged() : active_(::geteuid() == 0 && ::seteuid(65534) == 0) {}
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    ~Unprivileged() {
        if (active_ && ::seteuid(0) != 0)
            std::abort();
    }

private:
    bool active_;
};
#endif

TEST(WriteTrackInfo, ReadOnlyFileFailsAndStaysUnchanged) {
    TempFolder folder;
    const std::string before = TrackBytes(Sample());
    const auto file = folder.Write("t.dat", before);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    {
#ifndef _WIN32
        Unprivileged nobody;
#endif
        TrackInfo info;
        info.Name = "changed";
        EXPECT_EQ(WriteTrackInfo(file, info).outcome, WriteOutcome::WriteFailed);
    }
    EXPECT_EQ(TempFolder::Read(file), before);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

#ifndef _WIN32
// A file size limit makes growing and writing fail, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int);
};

TEST(WriteTrackInfo, FailedGrowthPutsTheOldLengthBack) {
    TempFolder folder;
    const std::string before = "#ZQ3INFO|Name|short|";
    const auto file = folder.Write("short.dat", before);
    {
        FileSizeLimit limit(2000);
        EXPECT_EQ(WriteTrackInfo(file, Sample()).outcome, WriteOutcome::WriteFailed);
    }
    EXPECT_EQ(TempFolder::Read(file), before);
}

TEST(WriteTrackInfo, ShortWriteIsAFailureAndPutsTheOldBytesBack) {
    TempFolder folder;
    const std::string before = TrackBytes(Sample());
    const auto file = folder.Write("t.dat", before);
    {
        // The first write stops at the limit half-way through the block.
        FileSizeLimit limit(2000);
        EXPECT_EQ(WriteTrackInfo(file, TrackInfo{}).outcome, WriteOutcome::WriteFailed);
    }
    EXPECT_TRUE(TempFolder::Read(file) == before);
}
#endif

TEST(TrackFile, EveryByteButNulAndBarSurvivesReadDecodeEncodeWrite) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '|')
            bytes += static_cast<char>(b);
    }
    TrackInfo info = Sample();
    info.Name = bytes;
    info.Desc = bytes;
    TempFolder folder;
    const auto file = folder.Write("t.dat", TrackBytes(TrackInfo{}));
    ASSERT_EQ(WriteTrackInfo(file, info).outcome, WriteOutcome::Written);
    const std::string first = TempFolder::Read(file);

    const ReadResult read = ReadTrackInfo(file);
    ASSERT_EQ(read.outcome, ReadOutcome::Supported);
    ASSERT_EQ(read.info, info);
    TrackInfo again = read.info;
    again.Name = EncodeCodePage(DecodeCodePage(read.info.Name));
    again.Desc = EncodeCodePage(DecodeCodePage(read.info.Desc));
    ASSERT_EQ(WriteTrackInfo(file, again).outcome, WriteOutcome::Written);
    EXPECT_EQ(TempFolder::Read(file), first);
}

} // namespace
} // namespace pennarow
