// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files that `show` reads for the paths it is given: a file as named, and the *.dat files
// of a folder (any letter case), sorted by name; with `recursive`, its subfolders too, each in
// its place in that order. Links to folders are not followed inside a folder, so a walk stays
// within the tree it was given and never loops.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace pennarow::cli {

// True for a name (or a path) ending in ".dat", letter case aside.
bool IsTrackName(const std::filesystem::path& name);

struct WalkCallbacks {
    std::function<void(const std::filesystem::path& file)> file;
    std::function<void(const std::filesystem::path& folder, const std::error_code& error)>
        folderFailed;
};

// Calls back for each file as it is found; holds the names of one folder at a time (and of
// the folders above it), never the whole tree's.
void WalkTracks(const std::vector<std::string>& arguments, bool recursive,
                const WalkCallbacks& callbacks);

} // namespace pennarow::cli
