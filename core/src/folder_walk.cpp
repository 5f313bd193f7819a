// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/folder_walk.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pennarow {

namespace fs = std::filesystem;

namespace {

struct Entry {
    fs::path path; // as the listing gives it, the folder joined with the name
    bool folder = false;
};

bool Stopped(const WalkCallbacks& callbacks) {
    return callbacks.stop && callbacks.stop();
}

} // namespace

void WalkTrackFolder(const fs::path& folder, bool recursive, const WalkCallbacks& callbacks) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::vector<Entry> entries;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // A link to a folder is neither walked nor read as a track.
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        if (isFolder && (!recursive || it->is_symlink(typeError)))
            continue;
        if (isFolder || IsTrackName(it->path()))
            entries.push_back({it->path(), isFolder});
    }
    if (error) {
        callbacks.folderFailed(folder, error);
        return;
    }
    // The entries share their folder, so comparing whole paths compares their names.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path.native() < b.path.native(); });
    for (const Entry& entry : entries) {
        if (Stopped(callbacks))
            return;
        if (entry.folder)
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
