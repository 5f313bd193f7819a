// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a folder for the folder and file lists, keeping each name's native form.

#include <QString>

#include <filesystem>
#include <system_error>
#include <vector>

namespace pennarow {

struct ListedName {
    std::filesystem::path name; // the name alone, as the file system holds it
    QString shown;
};

struct FolderListing {
    std::error_code error; // set when the folder could not be read; the names are then empty
    std::vector<ListedName> names; // sorted by shown name, letter case aside
};

// Names matching "*.dat" in any letter case.
bool IsTrackFileName(const std::filesystem::path& name);

// The folder's subfolders (links to folders included; on Windows not the hidden or system
// ones, as Explorer shows a folder).
FolderListing ListSubfolders(const std::filesystem::path& folder);

// The folder's files whose names match "*.dat" (links to files included; on Windows not the
// hidden or system ones).
FolderListing ListTrackFiles(const std::filesystem::path& folder);

// Both from one reading of the folder, each entry's type as the listing gives it (a link is
// looked at, nothing else is).
struct FolderContents {
    std::error_code error; // set when the folder could not be read; both lists are then empty
    FolderListing subfolders;
    FolderListing tracks;
};
FolderContents ListFolderContents(const std::filesystem::path& folder);

// The folder and its ancestors, the root first.
std::vector<std::filesystem::path> FolderChain(const std::filesystem::path& folder);

} // namespace pennarow
