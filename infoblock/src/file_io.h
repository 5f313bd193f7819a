#pragma once

// The thin platform layer under the reader and writer; the only unit with platform headers.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pennarow::detail {

struct PrefixRead {
    std::error_code error;  // set when the file could not be opened or read
    std::string bytes;      // up to `count` bytes from offset 0; fewer when the file is shorter
};

// Reads the first bytes of a regular file. Anything else (a folder, a FIFO, a device) fails at
// once with an error instead of blocking.
PrefixRead ReadPrefix(const std::filesystem::path& file, std::size_t count);

// Writes `bytes` at offset 0 of an existing regular file, never creating or truncating it and
// leaving the bytes after them untouched. A file shorter than `bytes` is first extended to that
// length (and put back to its old length when that fails). Every byte is written and flushed to
// the disk before success is reported. On POSIX systems the file must be readable too: a write
// that fails part-way puts the old bytes and length back.
std::error_code OverwritePrefix(const std::filesystem::path& file, std::string_view bytes);

} // namespace pennarow::detail
