// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io_platform.h"

#include <pennarow/long_paths.h>
#include <pennarow/track_file.h>

#include <windows.h>

namespace pennarow::detail {

std::error_code LastError() {
    // A failing call always sets the last error; the fallback keeps a failure from reading as
    // success.
    const DWORD code = GetLastError();
    return std::error_code(static_cast<int>(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE),
                           std::system_category());
}

namespace {

OpenedFile Refused(std::error_code error) {
    OpenedFile refused;
    refused.error = error;
    return refused;
}

// Turns away anything but a regular file on a disk (folders, devices, pipes and consoles), and
// a read-only file that is to be written: Windows refuses to open one for writing, but Wine run
// by root does not, so the attribute is honoured here.
OpenedFile Checked(UniqueHandle handle, bool forWriting) {
    if (!handle.valid())
        return Refused(LastError());
    if (GetFileType(handle.get()) != FILE_TYPE_DISK)
        return Refused(make_error_code(TrackFileError::NotRegularFile));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info))
        return Refused(LastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Refused(std::make_error_code(std::errc::is_a_directory));
    if (forWriting && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return Refused(std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
    OpenedFile opened;
    opened.handle = std::move(handle);
    opened.length = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return opened;
}

// OPEN_EXISTING never creates a file. A long path is given the form that has no length limit.
HANDLE Open(const std::filesystem::path& file, DWORD access, DWORD share) {
    return CreateFileW(SystemPath(file).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
DWORD Chunk(std::size_t remaining) {
    constexpr std::size_t kMaxChunk = 1u << 30;
    return static_cast<DWORD>(remaining < kMaxChunk ? remaining : kMaxChunk);
}

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

} // namespace

// The file is first opened for its attributes only, which a device or a pipe does not see as an
// open for its data, and opened for reading through that handle only once it has passed the
// tests. Others may keep the file open for reading or writing while it is read.
OpenedFile OpenForReading(const std::filesystem::path& file) {
    OpenedFile located =
        Checked(UniqueHandle(Open(file, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)),
                false);
    if (located.error)
        return located;
    OpenedFile opened;
    opened.handle = UniqueHandle(ReOpenFile(located.handle.get(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
    if (!opened.handle.valid())
        return Refused(LastError());
    opened.length = located.length;
    return opened;
}

OpenedFile OpenEntryForReading(const OpenFolder& folder, const FolderEntry& entry) {
    if (entry.kind == EntryKind::Folder)
        return Refused(std::make_error_code(std::errc::is_a_directory));
    if (entry.kind == EntryKind::Other)
        return Refused(make_error_code(TrackFileError::NotRegularFile));
    return OpenForReading(folder.path() / entry.name);
}

// The file is first opened for its attributes only, which a device does not see as an open for
// its data, and only once it has passed the tests opened again, through that handle, for
// reading and writing. Readers may stay; a second writer may not, so two saves never mix their
// bytes.
OpenedFile OpenForWriting(const std::filesystem::path& file) {
    OpenedFile located =
        Checked(UniqueHandle(Open(file, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)),
                true);
    if (located.error)
        return located;
    OpenedFile opened =
        Checked(UniqueHandle(ReOpenFile(located.handle.get(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ, 0)),
                true);
    return opened;
}

} // namespace pennarow::detail

namespace pennarow {

OpenFolder OpenFolder::Open(const std::filesystem::path& path, std::error_code& error) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = detail::LastError();
        return {};
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = std::make_error_code(std::errc::not_a_directory);
        return {};
    }
    error.clear();
    OpenFolder folder;
    folder.path_ = path;
    return folder;
}

OpenFolder OpenFolder::OpenChild(const FolderEntry& entry, std::error_code& error) const {
    if (entry.kind != EntryKind::Folder) {
        error = std::make_error_code(std::errc::not_a_directory);
        return {};
    }
    error.clear();
    OpenFolder folder;
    folder.path_ = path_ / entry.name;
    return folder;
}

// A link to a folder (a junction or a folder's symbolic link) carries the folder attribute itself.
bool OpenFolder::LeadsToFolder(const FolderEntry& entry) const {
    if (entry.kind == EntryKind::Folder)
        return true;
    const DWORD attributes = GetFileAttributesW(SystemPath(path_ / entry.name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

EntryKind OpenFolder::KindBehind(const FolderEntry& entry) const {
    if (entry.kind != EntryKind::Link && entry.kind != EntryKind::Unknown)
        return entry.kind;
    return LeadsToFolder(entry) ? EntryKind::Folder : EntryKind::File;
}

std::error_code OpenFolder::List(std::vector<FolderEntry>& entries) const {
    entries.clear();
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = (SystemPath(path_) / L"*").native();
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // Only a drive's root has no "." entry, so only an empty root finds nothing; any other
        // folder that finds nothing is going or gone.
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return path_.relative_path().empty()
                       ? std::error_code()
                       : std::error_code(ERROR_PATH_NOT_FOUND, std::system_category());
        return detail::LastError();
    }
    std::error_code error;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const DWORD a = found.dwFileAttributes;
        const EntryKind kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                               : (a & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Folder
                               : (a & FILE_ATTRIBUTE_DEVICE)      ? EntryKind::Other
                                                                  : EntryKind::File;
        entries.push_back({std::wstring(name), kind});
    } while (FindNextFileW(search, &found));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        error = detail::LastError();
    FindClose(search);
    return error;
}

} // namespace pennarow

namespace pennarow::detail {

std::error_code ReadSome(const UniqueHandle& file, std::uint64_t offset, char* data,
                         std::size_t size, std::size_t& done) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    done = 0;
    if (!ReadFile(file.get(), data, Chunk(size), &n, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? std::error_code() : LastError();
    done = n;
    return {};
}

std::error_code WriteSome(const UniqueHandle& file, std::uint64_t offset, const char* data,
                          std::size_t size, std::size_t& done) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    done = 0;
    if (!WriteFile(file.get(), data, Chunk(size), &n, &at))
        return LastError();
    done = n;
    return {};
}

std::error_code SetLength(const UniqueHandle& file, std::uint64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end)
               ? std::error_code()
               : LastError();
}

std::error_code Flush(const UniqueHandle& file) {
    return FlushFileBuffers(file.get()) ? std::error_code() : LastError();
}

std::error_code IdentityOf(const UniqueHandle& file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info))
        return LastError();
    identity.device = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.length = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    return {};
}

std::error_code LockRange(const UniqueHandle& file, std::uint64_t offset, std::uint64_t length,
                          LockKind kind, bool wait) {
    OVERLAPPED at = At(offset);
    DWORD flags = kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!wait)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(file.get(), flags, 0, static_cast<DWORD>(length),
                   static_cast<DWORD>(length >> 32), &at))
        return {};
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION)
        return std::make_error_code(std::errc::no_lock_available);
    return std::error_code(static_cast<int>(code), std::system_category());
}

void UnlockRange(const UniqueHandle& file, std::uint64_t offset, std::uint64_t length) {
    OVERLAPPED at = At(offset);
    UnlockFileEx(file.get(), 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &at);
}

// Windows locks keep every other handle from reading the locked bytes, so the lock stands on
// one byte far past the end of any track, where no reader looks.
std::error_code LockWholeFile(const UniqueHandle& file, bool wait) {
    return LockRange(file, std::uint64_t(1) << 62, 1, LockKind::Exclusive, wait);
}

} // namespace pennarow::detail
