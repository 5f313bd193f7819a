// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io.h"
#include "file_io_platform.h"

#include <pennarow/track_lock.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pennarow::detail {

std::error_code ReadAt(const UniqueHandle& file, std::string& bytes, std::size_t& done) {
    done = 0;
    while (done < bytes.size()) {
        std::size_t n = 0;
        if (const std::error_code error =
                ReadSome(file, done, bytes.data() + done, bytes.size() - done, n))
            return error;
        if (n == 0)
            break;
        done += n;
    }
    return {};
}

namespace {

// Writes every byte from offset 0.
std::error_code WriteAll(const UniqueHandle& file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t n = 0;
        if (const std::error_code error =
                WriteSome(file, done, bytes.data() + done, bytes.size() - done, n))
            return error;
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        done += n;
    }
    return {};
}

// Best effort after a failed write: the old length first (which frees what the growth took),
// then the old bytes, which lie where the file already had room for them. A negative length
// leaves the length as it is.
void Restore(const UniqueHandle& file, std::string_view old, std::int64_t oldLength) {
    if (oldLength >= 0)
        static_cast<void>(SetLength(file, static_cast<std::uint64_t>(oldLength)));
    static_cast<void>(WriteAll(file, old));
    static_cast<void>(Flush(file));
}

} // namespace

std::error_code WriteOver(const UniqueHandle& file, std::uint64_t oldLength, std::string_view old,
                          std::string_view bytes, std::uint64_t length) {
    const std::uint64_t newLength = bytes.size();
    // Growing a short file first means that a lack of space usually shows up before any old
    // byte is overwritten. Where it shows up only part-way through the block (a file system
    // that allocates on write, a file size limit), the old bytes and length are put back.
    if (oldLength < newLength) {
        if (const std::error_code error = SetLength(file, newLength)) {
            Restore(file, old, static_cast<std::int64_t>(oldLength));
            return error;
        }
    }
    std::error_code error = WriteAll(file, bytes);
    const std::uint64_t grown = oldLength < newLength ? newLength : oldLength;
    if (!error && length < grown)
        error = SetLength(file, length);
    if (!error)
        error = Flush(file);
    if (error)
        Restore(file, old, oldLength != grown || length < grown
                               ? static_cast<std::int64_t>(oldLength)
                               : -1);
    return error;
}

std::error_code ReadStart(const UniqueHandle& file, char* data, std::size_t size,
                          std::size_t& done) {
    done = 0;
    while (done < size) {
        std::size_t n = 0;
        if (const std::error_code error = ReadSome(file, done, data + done, size - done, n))
            return error;
        if (n == 0)
            break;
        done += n;
    }
    return {};
}

PrefixWrite OverwritePrefix(const std::filesystem::path& file, std::string_view bytes,
                            bool (*accepts)(std::string_view oldBytes)) {
    PrefixWrite result;
    TrackLockResult locked = LockTrack(file);
    if (locked.outcome != LockOutcome::Locked) {
        result.error = locked.outcome == LockOutcome::Busy
                           ? std::make_error_code(std::errc::device_or_resource_busy)
                           : locked.error;
        return result;
    }
    // The bytes the block replaces: the test looks at them, and a failed write puts them back.
    std::string old;
    result.error = locked.lock.ReadBlock(old);
    if (result.error)
        return result;
    old.resize(std::min(old.size(), bytes.size()));
    if (!accepts(old)) {
        result.refused = true;
        return result;
    }
    result.error = locked.lock.WriteBlock(bytes, old);
    if (!result.error)
        result.error = locked.lock.Close();
    return result;
}

} // namespace pennarow::detail
