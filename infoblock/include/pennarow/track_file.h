// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading and writing the info block at the start of a track file.

#include <pennarow/info_block.h>
#include <pennarow/track_info.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>

namespace pennarow {

enum class ReadOutcome { Supported, NotSupported, ReadFailed };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::ReadFailed;
    TrackInfo info;        // set for Supported
    std::error_code error; // why, for ReadFailed
};

// NotSupported: the file no longer starts with the magic, so it holds no block to replace.
enum class WriteOutcome { Written, TooLong, WriteFailed, NotSupported };

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::WriteFailed;
    std::size_t length = 0; // the block's length in characters, set for TooLong
    std::error_code error;  // why, for WriteFailed
};

// Why the reader or the writer refused a file before reading or writing a byte, as the value of
// ReadResult::error or WriteResult::error.
enum class TrackFileError {
    KernelFileSystem = 1, // the file belongs to /proc, /sys or the like, not to a disk
    NotRegularFile = 2,   // a FIFO, a device or a socket; it was not opened for reading
};
std::error_code make_error_code(TrackFileError error);

// Opens the file, tests the magic and walks the first 2000 bytes. With `block`, the file's
// first 4000 bytes (fewer for a shorter file) are read and kept there too, so that a save can
// tell whether the file changed since.
ReadResult ReadTrackInfo(const std::filesystem::path& trackFilePath,
                         std::string* block = nullptr);

// Composes a block from the fields and writes it over the first 4000 bytes of an existing
// regular file on a disk, through a link when the path is one. NotSupported when the file does
// not start with the magic. The magic test, the file test and the write are made on one open
// file, so a file put at the path meanwhile is never written.
WriteResult WriteTrackInfo(const std::filesystem::path& trackFilePath, const TrackInfo& info);

} // namespace pennarow

template <> struct std::is_error_code_enum<pennarow::TrackFileError> : std::true_type {};
