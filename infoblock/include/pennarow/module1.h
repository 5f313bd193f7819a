#pragma once

// The public face of the info block library: read and write the block at the start of a
// track file, and the pure pieces those two are built from.

#include <pennarow/track_info.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pennarow {

inline constexpr std::size_t kBlockSize = 4000; // bytes of the file the block occupies
inline constexpr std::size_t kReadSize = 2000;  // bytes the reader looks at
inline constexpr std::string_view kMagic = "#ZQ3INFO|Name|";
inline constexpr std::string_view kNoneEntered = "None Entered";

// The credit that every written block carries under its Created key. Its length fixes where
// the size limit falls, and it must hold no bar.
inline constexpr std::string_view kCreatedText =
    "Made with a ZQ3 track editing tool by its authors. See License.txt on distributing the track";
static_assert(kCreatedText.size() == 92);
static_assert(kCreatedText.find('|') == std::string_view::npos);

enum class ReadOutcome { Supported, NotSupported, ReadFailed };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::ReadFailed;
    TrackInfo info;        // set for Supported
    std::error_code error; // why, for ReadFailed
};

enum class WriteOutcome { Written, TooLong, WriteFailed };

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::WriteFailed;
    std::size_t length = 0; // the block's length in characters, set for TooLong
    std::error_code error;  // why, for WriteFailed
};

// Opens the file, tests the magic and walks the first 2000 bytes.
ReadResult ReadTrackInfo(const std::filesystem::path& trackFilePath);

// Composes a block from the fields and writes it over the first 4000 bytes of an existing file.
WriteResult WriteTrackInfo(const std::filesystem::path& trackFilePath, const TrackInfo& info);

// True when the first 14 bytes equal the magic, letter case aside.
bool HasMagic(std::string_view fileStart);

// The block for these fields without its NUL fill; may be longer than 4000 characters. An
// empty lap field is written as "None Entered".
std::string ComposeBlock(const TrackInfo& info);

// The fields the reader finds in the first bytes of a file (at most 2000 are looked at;
// a shorter buffer behaves as if padded with spaces). Does not test the magic.
TrackInfo WalkBlock(std::string_view buffer);

} // namespace pennarow
