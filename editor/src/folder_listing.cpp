// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_listing.h"

#include "native_names.h"

#include <pennarow/folder_entries.h>

#include <algorithm>

namespace pennarow {

namespace {

namespace fs = std::filesystem;

// Hidden and system entries are left out, as Explorer leaves them out unless asked (only
// Windows marks entries so: on Linux a dot-folder, where a Wine prefix lives, stays listed).
template <class Keep> FolderListing ListFolder(const fs::path& folder, Keep keep) {
    FolderListing listing;
    ListedEntries entries = ListEntries(folder);
    if (entries.error) {
        listing.error = entries.error;
        return listing;
    }
    for (ListedEntry& entry : entries.entries) {
        if (entry.status.error || entry.status.hidden || !keep(entry))
            continue;
        QString shown = DisplayName(entry.name);
        listing.names.push_back({std::move(entry.name), std::move(shown)});
    }
    std::sort(listing.names.begin(), listing.names.end(),
              [](const ListedName& a, const ListedName& b) {
                  const int byShown = a.shown.compare(b.shown, Qt::CaseInsensitive);
                  return byShown != 0 ? byShown < 0 : a.name < b.name;
              });
    return listing;
}

} // namespace

bool IsTrackFileName(const fs::path& name) {
    static constexpr char kExtension[] = ".dat";
    const auto& text = name.native();
    if (text.size() < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        auto c = text[text.size() - 4 + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<decltype(c)>(c - 'A' + 'a');
        if (c != static_cast<decltype(c)>(kExtension[i]))
            return false;
    }
    return true;
}

FolderListing ListSubfolders(const fs::path& folder) {
    return ListFolder(folder, [](const ListedEntry& entry) {
        return entry.status.kind == PathKind::Folder;
    });
}

FolderListing ListTrackFiles(const fs::path& folder) {
    return ListFolder(folder, [](const ListedEntry& entry) {
        return entry.status.kind == PathKind::File && IsTrackFileName(entry.name);
    });
}

std::vector<fs::path> FolderChain(const fs::path& folder) {
    std::vector<fs::path> chain;
    fs::path current = folder.lexically_normal();
    // lexically_normal keeps a trailing separator ("/a/b/"), which has an empty last part.
    if (!current.has_filename() && current != current.root_path())
        current = current.parent_path();
    while (true) {
        chain.push_back(current);
        fs::path parent = current.parent_path();
        if (parent.empty() || parent == current)
            break;
        current = std::move(parent);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

} // namespace pennarow
