// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io_platform.h"
#include "journal_folder.h"

#include <pennarow/journal.h>

#include <cstdlib>
#include <windows.h>

namespace pennarow::detail {

namespace {

bool IsLinkOrFolder(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

} // namespace

// The folder lies under the user's own %LOCALAPPDATA%, which only the user (and the system)
// may enter; the folder made there inherits that.
std::error_code OpenPrivateFolder(const std::filesystem::path& path, PrivateFolder& folder) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : path) {
        partial /= part;
        if (!partial.has_relative_path())
            continue; // "C:\" and the like
        if (!CreateDirectoryW(partial.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return LastError();
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return make_error_code(JournalError::NotPrivate);
    folder.path = path;
    return {};
}

std::error_code OpenFolderFile(const PrivateFolder& folder, const std::string& name, bool create,
                               UniqueHandle& file) {
    const std::filesystem::path path = folder.path / name;
    UniqueHandle opened(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
    if (!opened.valid())
        return LastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(opened.get(), &info))
        return LastError();
    if (IsLinkOrFolder(info.dwFileAttributes) || GetFileType(opened.get()) != FILE_TYPE_DISK)
        return make_error_code(JournalError::NotPrivate);
    file = std::move(opened);
    return {};
}

std::error_code ListFolder(const PrivateFolder& folder, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAW found{};
    const std::filesystem::path pattern = folder.path / L"*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? std::error_code() : LastError();
    do {
        // The journal's own names are plain ASCII; others are never opened.
        std::string name;
        bool ascii = true;
        for (const wchar_t* c = found.cFileName; *c != 0; ++c) {
            ascii = ascii && *c < 128;
            name += static_cast<char>(*c);
        }
        if (ascii)
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return {};
}

std::error_code RemoveFolderFile(const PrivateFolder& folder, const std::string& name) {
    const std::filesystem::path path = folder.path / name;
    return DeleteFileW(path.c_str()) ? std::error_code() : LastError();
}

// NTFS makes a new name durable with its own journal.
std::error_code SyncFolder(const PrivateFolder&) {
    return {};
}

} // namespace pennarow::detail

namespace pennarow {

std::filesystem::path DefaultJournalFolder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == 0)
        return {};
    const std::filesystem::path base(local);
    if (!base.is_absolute())
        return {};
    return base / L"Pennarow";
}

} // namespace pennarow
