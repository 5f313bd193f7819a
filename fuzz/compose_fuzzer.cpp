// SPDX-License-Identifier: GPL-3.0-or-later
// Composing and writing a block from arbitrary field values. Every block is laid out key by
// key as the reader expects; one longer than 4000 characters is refused as TooLong and leaves
// the file as it was; any other is written as exactly 4000 bytes that begin with the magic,
// the bytes after them untouched, and reads back through the file as the walk predicts. When
// no value holds a bar, the prediction is exact for every field whose key the reader can
// reach (a key is found only when it begins at or before position 1000): the first eight
// values come back whole up to position 2000, the last four up to position 1000, and a lap
// that comes back as "None Entered" is empty.

#include "walk_reference.h"

#include <pennarow/track_file.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using pennarow::TrackInfo;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

struct Field {
    std::string TrackInfo::*member;
    std::string_view before; // the text in front of the value
    std::size_t keyLength;   // the reader's search text: the last keyLength characters of it
};

const std::string kAuthorLead = "|Created|" + std::string(pennarow::kCreatedText) + "|Author|";

const std::array<Field, 12> kFields{{
    {&TrackInfo::Name, "#ZQ3INFO|Name|", 6},
    {&TrackInfo::Country, "|Country|", 8},
    {&TrackInfo::Author, kAuthorLead, 7},
    {&TrackInfo::Year, "|Year|", 5},
    {&TrackInfo::Event, "|Event|", 6},
    {&TrackInfo::Desc, "|Desc|", 5},
    {&TrackInfo::Laps, "|Laps|", 5},
    {&TrackInfo::Slot, "|Slot|", 5},
    {&TrackInfo::Tyre, "|Tyre|", 5},
    {&TrackInfo::LengthMeters, "|LengthMeters|", 13},
    {&TrackInfo::LapRecord, "|LapRecord|", 10},
    {&TrackInfo::LapRecordQualify, "|LapRecordQualify|", 17},
}};

constexpr std::size_t kFirstLap = 10;
constexpr std::size_t kFirstCutAt1000 = 8;
constexpr std::size_t kTailSize = 100; // racing data behind the block

std::filesystem::path trackFile;
std::string tail;

// In one read: a stream iterator takes a character at a time, which cost the target a
// sixth of its time.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteAll(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RemoveTrackFile() {
    std::error_code ignored;
    std::filesystem::remove(trackFile, ignored);
}

std::string WrittenText(const TrackInfo& info, std::size_t field) {
    const std::string& value = info.*kFields[field].member;
    if (field >= kFirstLap && value.empty())
        return std::string(pennarow::kNoneEntered);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // tmpfs when there is one: every write is flushed to the disk.
    std::filesystem::path folder = "/dev/shm";
    if (!std::filesystem::is_directory(folder))
        folder = std::filesystem::temp_directory_path();
    trackFile = folder / ("pennarow-compose-fuzz-" + std::to_string(::getpid()) + ".dat");
    tail.assign(kTailSize, 'R');
    // A track: the writer replaces only a block that starts with the magic.
    WriteAll(trackFile, std::string(pennarow::kMagic) +
                            std::string(pennarow::kBlockSize - pennarow::kMagic.size(), 'X') +
                            tail);
    std::atexit(RemoveTrackFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool noBars = provider.ConsumeBool();
    TrackInfo info;
    for (const Field& field : kFields) {
        std::string value = provider.ConsumeRandomLengthString(size);
        if (noBars)
            std::replace(value.begin(), value.end(), '|', '!');
        info.*field.member = std::move(value);
    }

    // The layout, and where the reader's search text and the value of each field begin.
    std::string expected;
    std::array<std::size_t, 12> keyAt{};   // 1-based
    std::array<std::size_t, 12> valueAt{}; // 1-based
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        expected += kFields[i].before;
        keyAt[i] = expected.size() - kFields[i].keyLength + 1;
        valueAt[i] = expected.size() + 1;
        expected += WrittenText(info, i);
    }
    expected += '|';
    const std::string block = pennarow::ComposeBlock(info);
    Require(block == expected, "the block is laid out key by key");
    Require(block.starts_with(pennarow::kMagic), "the block begins with the magic");

    // Only a refused block needs the file as it was.
    const bool tooLong = block.size() > pennarow::kBlockSize;
    const std::string before = tooLong ? ReadAll(trackFile) : std::string();
    const pennarow::WriteResult write = pennarow::WriteTrackInfo(trackFile, info);
    if (tooLong) {
        Require(write.outcome == pennarow::WriteOutcome::TooLong, "a long block is TooLong");
        Require(write.length == block.size(), "TooLong gives the block's length");
        Require(ReadAll(trackFile) == before, "TooLong leaves the file as it was");
        return 0;
    }
    Require(write.outcome == pennarow::WriteOutcome::Written, "a block that fits is written");
    std::string filled = block;
    filled.resize(pennarow::kBlockSize, '\0');
    Require(ReadAll(trackFile) == filled + tail,
            "4000 bytes of block and fill, the bytes after them untouched");

    const pennarow::ReadResult read = pennarow::ReadTrackInfo(trackFile);
    Require(read.outcome == pennarow::ReadOutcome::Supported, "a written block is supported");
    const std::string_view start = std::string_view(filled).substr(0, pennarow::kReadSize);
    Require(read.info == pennarow::testing::ReferenceWalk(start), "reads as the literal walk");

    if (!noBars)
        return 0;
    for (std::size_t i = 0; i < kFields.size() && keyAt[i] <= 1000; ++i) {
        const std::size_t lastPosition = i < kFirstCutAt1000 ? 2000 : 1000;
        const std::size_t keep = lastPosition + 1 > valueAt[i] ? lastPosition + 1 - valueAt[i] : 0;
        std::string want = WrittenText(info, i).substr(0, keep);
        if (i >= kFirstLap && want == pennarow::kNoneEntered)
            want.clear();
        Require(read.info.*kFields[i].member == want, "a reachable value reads back");
    }
    return 0;
}
