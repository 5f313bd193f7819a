// SPDX-License-Identifier: GPL-3.0-or-later
// Many read-and-save cycles of one track: the file stays byte for byte the same, and no file
// descriptor or memory is left behind.

#include "process_usage.h"
#include "temp_folder.h"

#include <pennarow/track_file.h>

#include <gtest/gtest.h>

#include <string>

namespace pennarow {
namespace {

using namespace pennarow::testing;

TEST(Soak, TenThousandReadAndSaveCyclesChangeNothingAndKeepNothing) {
    // tmpfs where there is one, so that the flush of every save costs little.
    const TempFolder folder(std::filesystem::is_directory("/dev/shm")
                                ? std::filesystem::path("/dev/shm")
                                : std::filesystem::temp_directory_path());
    const TrackInfo info = {"Oval", "UK", "Ann",   "1999", "F1",     "A fast one",
                            "12",   "3",  "20000", "4321", "1:02.3", ""};
    std::string bytes = ComposeBlock(info);
    bytes.resize(kBlockSize, '\0');
    bytes += std::string(5000, 'R');
    const auto file = folder.Write("t.dat", bytes);

    auto cycle = [&] {
        const ReadResult read = ReadTrackInfo(file);
        const WriteResult write = WriteTrackInfo(file, read.info);
        return read.outcome == ReadOutcome::Supported && read.info == info &&
               write.outcome == WriteOutcome::Written && TempFolder::Read(file) == bytes;
    };
    constexpr int kWarmUp = 200;
    constexpr int kCycles = 10000;
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_TRUE(cycle()) << "cycle " << i;
    const std::size_t descriptors = OpenDescriptorCount();
    const std::size_t heap = HeapInUse();
    const std::size_t resident = ResidentBytes();
    for (int i = kWarmUp; i < kCycles; ++i)
        ASSERT_TRUE(cycle()) << "cycle " << i;
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // Eight bytes kept per cycle would already pass this bound.
    EXPECT_LE(HeapInUse(), heap + 64 * 1024);
    if (ResidentBytesMeaningful()) {
        EXPECT_LE(ResidentBytes(), resident + 4 * 1024 * 1024);
    }
}

} // namespace
} // namespace pennarow
