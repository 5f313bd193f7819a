// SPDX-License-Identifier: GPL-3.0-or-later
#include "track_walk.h"

#include "platform.h"

#include <algorithm>

namespace pennarow::cli {

namespace fs = std::filesystem;

namespace {

void WalkFolder(std::shared_ptr<const OpenFolder> folder, bool recursive,
                const WalkCallbacks& callbacks) {
    std::vector<FolderEntry> entries;
    if (const std::error_code error = folder->List(entries)) {
        callbacks.folderFailed(folder->path(), error);
        return;
    }
    // Only what the walk goes on with is kept, so that sorting moves fewer names.
    std::erase_if(entries, [&](FolderEntry& entry) {
        switch (entry.kind) {
        case EntryKind::Folder:
            return !recursive;
        case EntryKind::Link:
            // A link to a folder is neither walked nor read as a track.
            return !IsTrackName(entry.name) || folder->LeadsToFolder(entry);
        case EntryKind::File:
        case EntryKind::Other:
        case EntryKind::Unknown:
            return !IsTrackName(entry.name);
        }
        return true;
    });
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (FolderEntry& entry : entries) {
        if (entry.kind == EntryKind::Folder) {
            std::error_code error;
            auto child = std::make_shared<const OpenFolder>(folder->OpenChild(entry, error));
            if (error)
                callbacks.folderFailed(folder->path() / entry.name, error);
            else
                WalkFolder(std::move(child), recursive, callbacks);
            continue;
        }
        fs::path path = folder->path() / entry.name;
        callbacks.file(WalkedFile{folder, std::move(entry), std::move(path)});
    }
}

} // namespace

bool IsTrackName(const fs::path::string_type& text) {
    if (text.size() < 4)
        return false;
    const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    const auto* end = text.data() + text.size() - 4;
    return end[0] == '.' && lower(end[1]) == 'd' && lower(end[2]) == 'a' && lower(end[3]) == 't';
}

bool IsTrackName(const fs::path& name) {
    return IsTrackName(name.native());
}

void WalkPaths(const std::vector<fs::path>& paths, bool recursive,
               const WalkCallbacks& callbacks) {
    for (const fs::path& path : paths) {
        // A folder named on the command line is walked even through a link: the user chose it.
        std::error_code error;
        auto folder = std::make_shared<const OpenFolder>(OpenFolder::Open(path, error));
        if (!error) {
            WalkFolder(std::move(folder), recursive, callbacks);
            continue;
        }
        std::error_code typeError;
        if (error != std::errc::not_a_directory && fs::is_directory(path, typeError))
            callbacks.folderFailed(path, error);
        else
            callbacks.file(WalkedFile{nullptr, FolderEntry{}, path});
    }
}

void WalkTracks(const std::vector<std::string>& arguments, bool recursive,
                const WalkCallbacks& callbacks) {
    std::vector<fs::path> paths;
    paths.reserve(arguments.size());
    for (const std::string& argument : arguments)
        paths.push_back(PathFromText(argument));
    WalkPaths(paths, recursive, callbacks);
}

} // namespace pennarow::cli
