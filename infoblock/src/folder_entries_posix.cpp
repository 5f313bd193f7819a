// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/folder_entries.h>

namespace pennarow {

namespace fs = std::filesystem;

namespace {

// The entry's cached type where the listing gave one, so that only links cost a stat. Nothing
// there (a link that leads nowhere) is no error.
PathStatus StatusFrom(const fs::directory_entry& entry) {
    PathStatus status;
    std::error_code error;
    status.link = entry.is_symlink(error);
    if (!error && entry.is_directory(error))
        status.kind = PathKind::Folder;
    else if (!error && entry.is_regular_file(error))
        status.kind = PathKind::File;
    else if (!error && entry.exists(error))
        status.kind = PathKind::Other;
    if (error && error != std::errc::no_such_file_or_directory)
        status.error = error;
    return status;
}

} // namespace

ListedEntries ListEntries(const fs::path& folder) {
    ListedEntries listing;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        listing.entries.push_back({it->path().filename(), StatusFrom(*it)});
    if (error) {
        listing.error = error;
        listing.entries.clear();
    }
    return listing;
}

// Asked afresh (a directory_entry would keep "not found" and drop why: "Not a directory").
PathStatus StatusOf(const fs::path& path) {
    PathStatus status;
    std::error_code linkError;
    status.link = fs::is_symlink(fs::symlink_status(path, linkError));
    std::error_code error;
    switch (fs::status(path, error).type()) {
    case fs::file_type::directory:
        status.kind = PathKind::Folder;
        break;
    case fs::file_type::regular:
        status.kind = PathKind::File;
        break;
    case fs::file_type::none:
    case fs::file_type::not_found:
        break;
    default:
        status.kind = PathKind::Other;
        break;
    }
    if (error && error != std::errc::no_such_file_or_directory)
        status.error = error;
    return status;
}

} // namespace pennarow
