// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading and writing the first bytes of a file, for the reader and the writer.

#include <pennarow/unique_handle.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pennarow::detail {

// Reads up to `size` bytes of an open file from offset 0; `done` tells how many there were.
std::error_code ReadStart(const UniqueHandle& file, char* data, std::size_t size,
                          std::size_t& done);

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

// Reads up to bytes.size() bytes from offset 0; `done` tells how many there were.
std::error_code ReadAt(const UniqueHandle& file, std::string& bytes, std::size_t& done);

// The careful write on an open file of `oldLength` bytes whose first bytes are `old`: grows a
// short file first, writes every byte of `bytes` at offset 0, sets the length to `length` when
// it is given and shorter, and flushes. A failure part-way puts `old` and the old length back.
std::error_code WriteOver(const UniqueHandle& file, std::uint64_t oldLength, std::string_view old,
                          std::string_view bytes, std::uint64_t length);

} // namespace pennarow::detail
