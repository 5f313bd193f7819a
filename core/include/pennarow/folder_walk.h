// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The *.dat files of a folder (any letter case), sorted by name; with `recursive`, its
// subfolders too, each in its place in that order. Links to folders are not followed inside a
// folder, so a walk stays within the tree it was given and never loops. `pennarow-cli show`
// and the pack window list a folder's tracks with it.

#include <filesystem>
#include <functional>
#include <system_error>

namespace pennarow {

// True for a name (or a path) ending in ".dat", letter case aside.
bool IsTrackName(const std::filesystem::path& name);

struct WalkCallbacks {
    std::function<void(const std::filesystem::path& file)> file;
    std::function<void(const std::filesystem::path& folder, const std::error_code& error)>
        folderFailed;
    // When set and true, the walk ends before the next folder entry.
    std::function<bool()> stop;
};

// Calls back for each file as it is found; holds the names of one folder at a time (and of
// the folders above it), never the whole tree's. The folder itself is walked even when it is
// reached through a link: the caller chose it.
void WalkTrackFolder(const std::filesystem::path& folder, bool recursive,
                     const WalkCallbacks& callbacks);

} // namespace pennarow
