// SPDX-License-Identifier: GPL-3.0-or-later
#include "sample_track.h"
#include "temp_folder.h"

#include <pennarow/codepage.h>
#include <pennarow/track_file.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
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

// Tests reading and writing track info in real files: which files are accepted, which bytes a
// write may touch, and what remains after a failure. Most tests write a file through TempFolder,
// call ReadTrackInfo or WriteTrackInfo, and compare the raw bytes with a composed block that
// Padded fills with NULs to kBlockSize. The failure tests use guard objects that change the user
// or the size limit of the whole process, so each guard lives in an inner block that ends before
// the file is checked.
std::string Padded(std::string block) {
    block.resize(kBlockSize, '\0');
    return block;
}

struct StartCase {
    const char* label;
    std::string bytes;
    ReadOutcome outcome;
};

// GoogleTest picks this up by argument lookup and shows the label in messages instead of the raw
// bytes.
void PrintTo(const StartCase& startCase, std::ostream* out) {
    *out << startCase.label;
}

class FileStart : public ::testing::TestWithParam<StartCase> {};

// Only the start of the file matters here: 13 bytes of the magic are refused, while the 14 of
// MagicAlone are enough without any block behind them.
TEST_P(FileStart, ReaderOutcomeFollowsTheFirstFourteenBytes) {
    TempFolder folder;
    EXPECT_EQ(ReadTrackInfo(folder.Write("t.dat", GetParam().bytes)).outcome, GetParam().outcome);
}

// The writer tests the same bytes of the very file it writes, and writes nothing into a file
// without the magic.
TEST_P(FileStart, WriterReplacesOnlyABlockThatStartsWithTheMagic) {
    TempFolder folder;
    const auto file = folder.Write("t.dat", GetParam().bytes);
    const WriteResult result = WriteTrackInfo(file, Sample());
    if (GetParam().outcome == ReadOutcome::Supported) {
        EXPECT_EQ(result.outcome, WriteOutcome::Written);
        EXPECT_EQ(TempFolder::Read(file).substr(0, kBlockSize), Padded(ComposeBlock(Sample())));
    } else {
        EXPECT_EQ(result.outcome, WriteOutcome::NotSupported);
        // Refusing a file is an outcome of its own and carries no system error, unlike
        // WriteFailed.
        EXPECT_FALSE(result.error);
        EXPECT_EQ(TempFolder::Read(file), GetParam().bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Magic, FileStart,
    ::testing::Values(StartCase{"Empty", "", ReadOutcome::NotSupported},
                      StartCase{"OneShort", "#ZQ3INFO|Name", ReadOutcome::NotSupported},
                      StartCase{"MagicAlone", "#ZQ3INFO|Name|", ReadOutcome::Supported},
                      StartCase{"OtherLetterCase", "#zq3info|NAME|x|", ReadOutcome::Supported},
                      StartCase{"Misspelt", "#ZQ3INFO|Nane|x|", ReadOutcome::NotSupported},
                      StartCase{"LeadingBlank", " #ZQ3INFO|Name|", ReadOutcome::NotSupported},
                      StartCase{"OtherData", std::string(6000, 'x'), ReadOutcome::NotSupported},
                      StartCase{"WholeTrack", TrackBytes(Sample()), ReadOutcome::Supported}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.label); });

TEST(ReadTrackInfo, GivesTheFieldsOfTheFirst2000Bytes) {
    TempFolder folder;
    EXPECT_EQ(ReadTrackInfo(folder.Write("t.dat", TrackBytes(Sample()))).info, Sample());

    TrackInfo info = Sample();
    info.Desc = std::string(3000, 'd');
    const std::string block = ComposeBlock(info);
    const auto file = folder.Write("long.dat", block);
    // "|Desc|" has 6 characters, so this is the offset of the first value byte. If it were 200, a
    // read of 2000 bytes would return 1800 of the 3000 letters.
    const std::size_t descStart = block.find("|Desc|") + 6;
    const ReadResult read = ReadTrackInfo(file);
    EXPECT_EQ(read.outcome, ReadOutcome::Supported);
    EXPECT_EQ(read.info.Desc, std::string(kReadSize - descStart, 'd'));
    EXPECT_EQ(ReadTrackInfo(file).info, read.info); // nothing carries over between reads
}

// The label is more than a name: the test compares it with "Missing" to decide whether the path
// must exist afterwards. The maker is a plain function pointer, so its lambdas cannot capture
// anything.
struct OtherKind {
    const char* label;
    // Makes the thing to try in the folder and gives its path.
    std::filesystem::path (*make)(const std::filesystem::path& folder);
};

void PrintTo(const OtherKind& kind, std::ostream* out) {
    *out << kind.label;
}

class NotARegularFile : public ::testing::TestWithParam<OtherKind> {};

// Opening a FIFO without a writer would wait forever without care.
TEST_P(NotARegularFile, FailsAtOnceAndIsNeitherCreatedNorWritten) {
    TempFolder folder;
    const std::filesystem::path path = GetParam().make(folder.path());
    const ReadResult read = ReadTrackInfo(path);
    EXPECT_EQ(read.outcome, ReadOutcome::ReadFailed);
    EXPECT_TRUE(read.error);
    const WriteResult written = WriteTrackInfo(path, Sample());
    EXPECT_EQ(written.outcome, WriteOutcome::WriteFailed);
    EXPECT_TRUE(written.error);
    // The missing file must still be missing, which shows that the writer does not create files;
    // the other kinds must still be there.
    EXPECT_EQ(std::filesystem::exists(path), std::string_view(GetParam().label) != "Missing");
}

std::vector<OtherKind> OtherKinds() {
    std::vector<OtherKind> kinds = {
        {"Missing", [](const std::filesystem::path& f) { return f / "missing.dat"; }},
        {"Folder",
         [](const std::filesystem::path& f) {
             std::filesystem::create_directory(f / "folder.dat");
             return f / "folder.dat";
         }},
    };
#ifndef _WIN32
    kinds.push_back({"Fifo", [](const std::filesystem::path& f) {
                         ::mkfifo((f / "fifo.dat").c_str(), 0600);
                         return f / "fifo.dat";
                     }});
    // The device opens without trouble and reads as empty, so a plain read would look like the
    // Empty case. ReadFailed is expected because of what it is, not because opening fails.
    kinds.push_back({"Device", [](const std::filesystem::path&) {
                         return std::filesystem::path("/dev/null");
                     }});
#endif
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile, ::testing::ValuesIn(OtherKinds()),
                         [](const ::testing::TestParamInfo<OtherKind>& info) {
                             return std::string(info.param.label);
                         });

TEST(WriteTrackInfo, OverwritesTheFirst4000BytesOnly) {
    TempFolder folder;
    TrackInfo old = Sample();
    // Longer than the new Desc, so that old text left behind the shorter new block would show up
    // in the comparison.
    old.Desc = std::string(500, 'o');
    std::string before = TrackBytes(old);
    // A different credit in the old block shows that the writer puts its own text there and does
    // not carry over what it finds.
    before.replace(before.find(kCreatedText), kCreatedText.size(), "someone else's credit");
    const auto file = folder.Write("t.dat", before);

    const WriteResult result = WriteTrackInfo(file, Sample());
    ASSERT_EQ(result.outcome, WriteOutcome::Written);
    const std::string after = TempFolder::Read(file);
    EXPECT_EQ(after.substr(0, kBlockSize), Padded(ComposeBlock(Sample())));
    EXPECT_EQ(after.substr(kBlockSize), before.substr(kBlockSize));

    // Saving the same info a second time must leave the file byte for byte as it was.
    ASSERT_EQ(WriteTrackInfo(file, Sample()).outcome, WriteOutcome::Written);
    EXPECT_EQ(TempFolder::Read(file), after);
    EXPECT_EQ(ReadTrackInfo(file).info, Sample());
}

// The file starts with 16 bytes, enough to pass the magic test, and ends as exactly one padded
// block.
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
    // Each added letter lengthens the block by one byte, so a block of 300 would get 3700 letters
    // and land exactly on the limit.
    info.Desc += std::string(kBlockSize - ComposeBlock(info).size(), 'd');
    ASSERT_EQ(ComposeBlock(info).size(), kBlockSize);

    ASSERT_EQ(WriteTrackInfo(file, info).outcome, WriteOutcome::Written);
    const std::string written = TempFolder::Read(file);
    EXPECT_EQ(written.substr(0, kBlockSize), ComposeBlock(info)); // no NUL at all
    EXPECT_EQ(written.substr(kBlockSize), before.substr(kBlockSize));

    // One letter more gives 4001: the writer reports that length and leaves the file alone.
    info.Desc += 'd';
    const WriteResult tooLong = WriteTrackInfo(file, info);
    EXPECT_EQ(tooLong.outcome, WriteOutcome::TooLong);
    EXPECT_EQ(tooLong.length, 4001u);
    EXPECT_EQ(TempFolder::Read(file), written);
    // The size test comes before any file is opened.
    EXPECT_EQ(WriteTrackInfo(folder.path() / "missing.dat", info).outcome, WriteOutcome::TooLong);
}

#ifndef _WIN32
// Root ignores permission bits; acting as nobody for a moment makes them count.
class Unprivileged {
public:
    // Active only if the process was root and the switch worked. Just the effective user changes,
    // so the destructor can still switch back to root.
    Unprivileged() : active_(::geteuid() == 0 && ::seteuid(65534) == 0) {}
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    ~Unprivileged() {
        // Going on would run the remaining tests as the wrong user, so the process stops here.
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
        // Must come after the file and its permissions are set up, and must end before they are
        // changed again below.
        Unprivileged nobody;
#endif
        TrackInfo info;
        info.Name = "changed";
        EXPECT_EQ(WriteTrackInfo(file, info).outcome, WriteOutcome::WriteFailed);
    }
    EXPECT_EQ(TempFolder::Read(file), before);
    // Gives the owner write access back before folder's destructor removes the file.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

#ifndef _WIN32
// A file size limit makes growing and writing fail, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default this signal ends the process when a write passes the limit; ignored, the
        // write returns an error that the code under test can handle.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Copying the old limits keeps the hard one, so the soft one can be raised again without
        // privileges.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // The limit goes back before the signal handler, so the signal is still ignored for as long as
    // the low limit holds.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int);
};

// The 20-byte file would have to grow to 4000, which the limit of 2000 forbids. Afterwards it must
// be 20 bytes long again, with no fill left at its end.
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

// The file already has 7000 bytes, so nothing needs to grow and the failure comes in the middle of
// writing. By then the first 2000 bytes may be new and have to be restored.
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
    // Gives 254 different bytes: NUL is left out by starting at 1, and the bar is skipped because
    // it would end the value.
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
    // Each byte must decode to a character that encodes to the same byte again; otherwise the
    // second save would differ from the first.
    again.Name = EncodeCodePage(DecodeCodePage(read.info.Name));
    again.Desc = EncodeCodePage(DecodeCodePage(read.info.Desc));
    ASSERT_EQ(WriteTrackInfo(file, again).outcome, WriteOutcome::Written);
    EXPECT_EQ(TempFolder::Read(file), first);
}

} // namespace
} // namespace pennarow
