#include "file_io.h"

#include <windows.h>

#include <utility>

namespace pennarow::detail {

namespace {

std::error_code LastError() {
    // A failing call always sets the last error; the fallback keeps a failure from reading as
    // success.
    const DWORD code = GetLastError();
    return std::error_code(static_cast<int>(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE),
                           std::system_category());
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&&) = delete;
    ~FileHandle() {
        if (valid())
            CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now so that a failing close can be reported.
    std::error_code Close() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return CloseHandle(handle) ? std::error_code() : LastError();
    }

private:
    HANDLE handle_;
};

// Opens an existing file (OPEN_EXISTING never creates one) by its wide-character path, and
// turns away anything but a regular file on a disk: folders, devices, pipes and consoles.
FileHandle OpenRegular(const std::filesystem::path& file, DWORD access, DWORD share,
                       LARGE_INTEGER& size, std::error_code& error) {
    FileHandle handle(CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        error = LastError();
        return handle;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
        error = std::make_error_code(std::errc::not_supported);
        return FileHandle(INVALID_HANDLE_VALUE);
    }
    if (!GetFileInformationByHandle(handle.get(), &info)) {
        error = LastError();
        return FileHandle(INVALID_HANDLE_VALUE);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = std::make_error_code(std::errc::is_a_directory);
        return FileHandle(INVALID_HANDLE_VALUE);
    }
    // Windows refuses to open a read-only file for writing, but Wine run by root does not;
    // the attribute is honoured here so that such a file is never written.
    if ((access & GENERIC_WRITE) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        error = std::error_code(ERROR_ACCESS_DENIED, std::system_category());
        return FileHandle(INVALID_HANDLE_VALUE);
    }
    size.LowPart = info.nFileSizeLow;
    size.HighPart = static_cast<LONG>(info.nFileSizeHigh);
    return handle;
}

bool SetLength(HANDLE handle, LONGLONG length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end);
}

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
DWORD Chunk(std::size_t remaining) {
    constexpr std::size_t kMaxChunk = 1u << 30;
    return static_cast<DWORD>(remaining < kMaxChunk ? remaining : kMaxChunk);
}

// Reads up to bytes.size() bytes from offset 0; `done` tells how many there were.
std::error_code ReadAt(HANDLE handle, std::string& bytes, std::size_t& done) {
    done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done);
        DWORD n = 0;
        if (!ReadFile(handle, bytes.data() + done, Chunk(bytes.size() - done), &n, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return LastError();
        }
        if (n == 0)
            break;
        done += n;
    }
    return {};
}

// Writes every byte from offset 0, whatever the file pointer.
std::error_code WriteAt(HANDLE handle, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done);
        DWORD n = 0;
        if (!WriteFile(handle, bytes.data() + done, Chunk(bytes.size() - done), &n, &at))
            return LastError();
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        done += n;
    }
    return {};
}

// Best effort after a failed write: the old length first (which frees what the growth took),
// then the old bytes, which lie where the file already had room for them.
void Restore(HANDLE handle, std::string_view old, LONGLONG oldLength) {
    if (oldLength >= 0)
        SetLength(handle, oldLength);
    static_cast<void>(WriteAt(handle, old));
    FlushFileBuffers(handle);
}

} // namespace

PrefixRead ReadPrefix(const std::filesystem::path& file, std::size_t count) {
    PrefixRead result;
    LARGE_INTEGER size{};
    // Others may keep the file open for reading or writing while it is read.
    FileHandle handle =
        OpenRegular(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, size, result.error);
    if (!handle.valid())
        return result;
    result.bytes.resize(count);
    std::size_t done = 0;
    result.error = ReadAt(handle.get(), result.bytes, done);
    if (result.error) {
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(done);
    handle.Close();
    return result;
}

std::error_code OverwritePrefix(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    LARGE_INTEGER size{};
    // Readers may stay; a second writer may not, so two saves never mix their bytes. Read
    // access too, for the old bytes that a failed write puts back.
    FileHandle handle =
        OpenRegular(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, size, error);
    if (!handle.valid())
        return error;

    const LONGLONG oldLength = size.QuadPart;
    const auto newLength = static_cast<LONGLONG>(bytes.size());
    std::string old(static_cast<std::size_t>(oldLength < newLength ? oldLength : newLength), '\0');
    std::size_t oldRead = 0;
    error = ReadAt(handle.get(), old, oldRead);
    if (error)
        return error;
    old.resize(oldRead);

    // Growing a short file first means that a lack of space usually shows up before any old
    // byte is overwritten. Where it shows up only part-way through the block (a compressed or
    // sparse file, a network share), the old bytes and length are put back.
    if (oldLength < newLength && !SetLength(handle.get(), newLength)) {
        error = LastError();
        Restore(handle.get(), old, oldLength);
        return error;
    }
    error = WriteAt(handle.get(), bytes);
    if (!error && !FlushFileBuffers(handle.get()))
        error = LastError();
    if (error) {
        Restore(handle.get(), old, oldLength < newLength ? oldLength : -1);
        return error;
    }
    return handle.Close();
}

} // namespace pennarow::detail
