// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io.h"
#include "file_io_platform.h"

#include <algorithm>
#include <cstdint>

namespace pennarow::detail {

namespace {

// Writes every byte from offset 0.
std::error_code WriteAt(const UniqueHandle& file, std::string_view bytes) {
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

std::error_code CloseFile(UniqueHandle& file) {
    return file.Close() ? std::error_code() : LastError();
}

// Best effort after a failed write: the old length first (which frees what the growth took),
// then the old bytes, which lie where the file already had room for them. A negative length
// leaves the length as it is.
void Restore(const UniqueHandle& file, std::string_view old, std::int64_t oldLength) {
    if (oldLength >= 0)
        static_cast<void>(SetLength(file, static_cast<std::uint64_t>(oldLength)));
    static_cast<void>(WriteAt(file, old));
    static_cast<void>(Flush(file));
}

} // namespace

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
    OpenedFile opened = OpenForWriting(file);
    if (opened.error) {
        result.error = opened.error;
        return result;
    }
    const std::uint64_t oldLength = opened.length;
    const std::uint64_t newLength = bytes.size();

    // The bytes the block replaces: the test looks at them, and a failed write puts them back.
    std::string old(static_cast<std::size_t>(std::min(oldLength, newLength)), '\0');
    std::size_t oldRead = 0;
    result.error = ReadStart(opened.handle, old.data(), old.size(), oldRead);
    if (result.error)
        return result;
    old.resize(oldRead);
    if (!accepts(old)) {
        result.refused = true;
        return result;
    }

    // Growing a short file first means that a lack of space usually shows up before any old
    // byte is overwritten. Where it shows up only part-way through the block (a file system
    // that allocates on write, a file size limit), the old bytes and length are put back.
    if (oldLength < newLength) {
        result.error = SetLength(opened.handle, newLength);
        if (result.error) {
            Restore(opened.handle, old, static_cast<std::int64_t>(oldLength));
            return result;
        }
    }
    result.error = WriteAt(opened.handle, bytes);
    if (!result.error)
        result.error = Flush(opened.handle);
    if (result.error) {
        Restore(opened.handle, old,
                oldLength < newLength ? static_cast<std::int64_t>(oldLength) : -1);
        return result;
    }
    result.error = CloseFile(opened.handle);
    return result;
}

} // namespace pennarow::detail
