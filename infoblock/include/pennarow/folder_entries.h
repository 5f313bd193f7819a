// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a folder holds and what a path names, asked of the system itself. On Windows through
// the wide Win32 calls, at any length (pennarow/long_paths.h: the C runtime behind
// std::filesystem stops at 260 characters, and a folder it cannot list reads as missing);
// hidden and system entries are marked there. Elsewhere through std::filesystem.

#include <filesystem>
#include <system_error>
#include <vector>

namespace pennarow {

enum class PathKind {
    Missing, // nothing of that name, or a link that leads nowhere
    File,    // a regular file, or a link to one
    Folder,  // a folder, or a link to one
    Other,   // a device, a pipe, a socket
};

struct PathStatus {
    PathKind kind = PathKind::Missing;
    bool link = false;   // a symbolic link; on Windows also a junction or mount point
    bool hidden = false; // Windows only: the hidden or the system attribute is set
    std::error_code error; // the path could not be looked at (nothing there is not an error)
};

struct ListedEntry {
    std::filesystem::path name; // the name alone
    PathStatus status;
};

struct ListedEntries {
    std::error_code error;             // the folder could not be listed; no entries then
    std::vector<ListedEntry> entries;  // in the system's order, without "." and ".."
};

ListedEntries ListEntries(const std::filesystem::path& folder);

PathStatus StatusOf(const std::filesystem::path& path);

} // namespace pennarow
