// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading and writing the first bytes of a file, for the reader and the writer.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pennarow::detail {

struct PrefixRead {
    std::error_code error; // set when the file could not be opened or read
    std::string bytes;     // up to `count` bytes from offset 0; fewer when the file is shorter
};

// Reads the first bytes of a regular file. Anything else (a folder, a FIFO, a device) fails at
// once with an error instead of blocking.
PrefixRead ReadPrefix(const std::filesystem::path& file, std::size_t count);

struct PrefixWrite {
    std::error_code error; // set when the file could not be opened or written
    bool refused = false;  // the file's first bytes were not accepted; nothing was written
};

// Writes `bytes` at offset 0 of an existing regular file on a disk, never creating or
// truncating it and leaving the bytes after them untouched, but only when `accepts` takes the
// bytes it replaces. The test and the write are made on one open file, so a file put in its
// place meanwhile is never written. A file shorter than `bytes` is first extended to that
// length. Every byte is written and flushed before success is reported; a write that fails
// part-way puts the old bytes and length back.
PrefixWrite OverwritePrefix(const std::filesystem::path& file, std::string_view bytes,
                            bool (*accepts)(std::string_view oldBytes));

} // namespace pennarow::detail
