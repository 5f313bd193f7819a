// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/folder_walk.h>

#include <pennarow/folder_entries.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pennarow {

namespace fs = std::filesystem;

namespace {

struct Entry {
    fs::path path; // the folder joined with the name
    bool folder = false;
    std::error_code error; // it is there, but what it is could not be told
};

bool Stopped(const WalkCallbacks& callbacks) {
    return callbacks.stop && callbacks.stop();
}

} // namespace

void WalkTrackFolder(const fs::path& folder, bool recursive, const WalkCallbacks& callbacks) {
    // Through the system's own listing, which on Windows also lists folders past 260
    // characters (the C runtime's does not, and its folders would be passed over in silence).
    const FolderEntries listing = ListFolderEntries(folder);
    if (listing.error) {
        callbacks.folderFailed(folder, listing.error);
        return;
    }
    std::vector<Entry> entries;
    for (const FolderEntry& entry : listing.entries) {
        fs::path path = folder / entry.name;
        if (entry.status.error) {
            // A track is reported by the reader; anything else is said rather than skipped.
            entries.push_back({std::move(path), false, entry.status.error});
            continue;
        }
        // A link to a folder is neither walked nor read as a track.
        const bool isFolder = entry.status.kind == EntryKind::Folder;
        if (isFolder && (!recursive || entry.status.link))
            continue;
        if (isFolder || IsTrackName(entry.name))
            entries.push_back({std::move(path), isFolder, {}});
    }
    // The entries share their folder, so comparing whole paths compares their names.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path.native() < b.path.native(); });
    for (const Entry& entry : entries) {
        if (Stopped(callbacks))
            return;
        if (entry.error && !IsTrackName(entry.path))
            callbacks.folderFailed(entry.path, entry.error);
        else if (entry.folder)
            WalkTrackFolder(entry.path, recursive, callbacks);
        else
            callbacks.file(entry.path);
    }
}

bool IsTrackName(const fs::path& name) {
    const fs::path::string_type& text = name.native();
    if (text.size() < 4)
        return false;
    const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    const auto* end = text.data() + text.size() - 4;
    return end[0] == '.' && lower(end[1]) == 'd' && lower(end[2]) == 'a' && lower(end[3]) == 't';
}

} // namespace pennarow
