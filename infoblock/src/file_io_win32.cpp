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
    while (done < count) {
        DWORD n = 0;
        if (!ReadFile(handle.get(), result.bytes.data() + done, Chunk(count - done), &n, nullptr)) {
            result.error = LastError();
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        done += n;
    }
    result.bytes.resize(done);
    handle.Close();
    return result;
}

std::error_code OverwritePrefix(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    LARGE_INTEGER size{};
    // Readers may stay; a second writer may not, so two saves never mix their bytes.
    FileHandle handle = OpenRegular(file, GENERIC_WRITE, FILE_SHARE_READ, size, error);
    if (!handle.valid())
        return error;

    // Growing a short file first means that a lack of space shows up before any old byte is
    // overwritten, rather than part-way through the new block.
    const LONGLONG oldLength = size.QuadPart;
    const auto newLength = static_cast<LONGLONG>(bytes.size());
    if (oldLength < newLength && !SetLength(handle.get(), newLength)) {
        error = LastError();
        SetLength(handle.get(), oldLength);
        return error;
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(handle.get(), bytes.data() + done, Chunk(bytes.size() - done), &n, nullptr))
            return LastError();
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        done += n;
    }
    if (!FlushFileBuffers(handle.get()))
        return LastError();
    return handle.Close();
}

} // namespace pennarow::detail
