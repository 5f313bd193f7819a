// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/folder_entries.h>

#include <pennarow/long_paths.h>

#include <windows.h>

#include <memory>
#include <string_view>

namespace pennarow {

namespace fs = std::filesystem;

namespace {

std::error_code LastError() {
    const DWORD code = ::GetLastError();
    return std::error_code(static_cast<int>(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE),
                           std::system_category());
}

// Junctions and mount points lead elsewhere as symbolic links do.
bool IsNameSurrogate(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag);
}

PathStatus FromAttributes(DWORD attributes, DWORD tag) {
    PathStatus status;
    status.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder
                  : (attributes & FILE_ATTRIBUTE_DEVICE)  ? PathKind::Other
                                                          : PathKind::File;
    status.link = IsNameSurrogate(attributes, tag);
    status.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    return status;
}

bool IsMissing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
           code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH;
}

struct FindCloser {
    void operator()(HANDLE h) const { ::FindClose(h); }
};

} // namespace

ListedEntries ListEntries(const fs::path& folder) {
    ListedEntries listing;
    std::wstring pattern = SystemPath(folder).native();
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
        pattern.back() != L':')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE raw = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (raw == INVALID_HANDLE_VALUE) {
        // An empty drive root has not even "." in it.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            listing.error = LastError();
        return listing;
    }
    const std::unique_ptr<void, FindCloser> search(raw);
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        listing.entries.push_back(
            {fs::path(std::wstring(name)), FromAttributes(found.dwFileAttributes, found.dwReserved0)});
    } while (::FindNextFileW(raw, &found));
    if (::GetLastError() != ERROR_NO_MORE_FILES) {
        listing.error = LastError();
        listing.entries.clear();
    }
    return listing;
}

PathStatus StatusOf(const fs::path& path) {
    const std::wstring system = SystemPath(path).native();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(system.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = ::GetLastError();
        PathStatus missing;
        if (!IsMissing(code))
            missing.error = std::error_code(static_cast<int>(code), std::system_category());
        return missing;
    }
    DWORD tag = 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        WIN32_FIND_DATAW found{};
        HANDLE raw = ::FindFirstFileExW(system.c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, 0);
        if (raw != INVALID_HANDLE_VALUE) {
            tag = found.dwReserved0;
            ::FindClose(raw);
        }
    }
    return FromAttributes(data.dwFileAttributes, tag);
}

} // namespace pennarow
