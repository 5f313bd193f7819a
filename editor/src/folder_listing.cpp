// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_listing.h"

#include "native_names.h"

#include <pennarow/folder_entries.h>
#include <pennarow/folder_walk.h>
#include <pennarow/track_reader.h>

#include <algorithm>

namespace pennarow {

namespace {

namespace fs = std::filesystem;

void SortByShownName(std::vector<ListedName>& names) {
    std::sort(names.begin(), names.end(), [](const ListedName& a, const ListedName& b) {
        const int byShown = a.shown.compare(b.shown, Qt::CaseInsensitive);
        return byShown != 0 ? byShown < 0 : a.name < b.name;
    });
}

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
    SortByShownName(listing.names);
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

#ifdef _WIN32
// Windows marks hidden and system entries, and long paths need the wide calls: its listing
// gives both.
FolderContents ListFolderContents(const fs::path& folder) {
    FolderContents contents;
    ListedEntries entries = ListEntries(folder);
    contents.error = entries.error;
    for (ListedEntry& entry : entries.entries) {
        if (entry.status.error || entry.status.hidden)
            continue;
        const bool track = entry.status.kind == PathKind::File && IsTrackFileName(entry.name);
        if (entry.status.kind != PathKind::Folder && !track)
            continue;
        QString shown = DisplayName(entry.name);
        (track ? contents.tracks : contents.subfolders)
            .names.push_back({std::move(entry.name), std::move(shown)});
    }
    SortByShownName(contents.subfolders.names);
    SortByShownName(contents.tracks.names);
    return contents;
}
#else
// The entries' types come with the listing; only a link is looked at.
FolderContents ListFolderContents(const fs::path& folder) {
    FolderContents contents;
    std::vector<FolderEntry> entries;
    const OpenFolder open = OpenFolder::Open(folder, contents.error);
    if (!contents.error)
        contents.error = open.List(entries);
    if (contents.error)
        return contents;
    for (FolderEntry& entry : entries) {
        // A link counts as what it leads to, as the lists have always shown it.
        const EntryKind kind = entry.kind == EntryKind::Link ? open.KindBehind(entry) : entry.kind;
        const bool track = kind == EntryKind::File && IsTrackName(entry.name);
        if (kind != EntryKind::Folder && !track)
            continue;
        fs::path name(std::move(entry.name));
        QString shown = DisplayName(name);
        (track ? contents.tracks : contents.subfolders)
            .names.push_back({std::move(name), std::move(shown)});
    }
    SortByShownName(contents.subfolders.names);
    SortByShownName(contents.tracks.names);
    return contents;
}
#endif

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
