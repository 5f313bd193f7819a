// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files that `show`, `set` and `import` work on for the paths they are given: a file as
// named, and the *.dat files of a folder (any letter case), sorted by name; with `recursive`,
// its subfolders too, each in its place in that order. Links to folders are not followed inside
// a folder, so a walk stays within the tree it was given and never loops. Each folder is listed
// once, with the type of each entry as the listing gives it, and its files are opened relative
// to it.

#include <pennarow/track_reader.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace pennarow::cli {

// True for a name (or a path) ending in ".dat", letter case aside.
bool IsTrackName(const std::filesystem::path& name);
bool IsTrackName(const std::filesystem::path::string_type& name);

// One file the walk found: in an open folder, or named directly (then `folder` is empty).
struct WalkedFile {
    std::shared_ptr<const OpenFolder> folder; // kept open while the file is in use
    FolderEntry entry;                        // for a file found in a folder
    std::filesystem::path path;               // the folder's path joined with the name, or as named

    // Reads the file with the reader: relative to its folder when it was found in one.
    const ReadResult& Read(TrackReader& reader) const {
        return folder ? reader.Read(*folder, entry) : reader.Read(path);
    }
};

struct WalkCallbacks {
    std::function<void(WalkedFile&& file)> file;
    std::function<void(const std::filesystem::path& folder, const std::error_code& error)>
        folderFailed;
};

// Calls back for each file as it is found; holds the names of one folder at a time (and of
// the folders above it), never the whole tree's.
void WalkTracks(const std::vector<std::string>& arguments, bool recursive,
                const WalkCallbacks& callbacks);
// The same for paths already made.
void WalkPaths(const std::vector<std::filesystem::path>& paths, bool recursive,
               const WalkCallbacks& callbacks);

} // namespace pennarow::cli
