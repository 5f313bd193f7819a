// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal's folder: private to its user, and its files opened without following links.

#include <pennarow/unique_handle.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace pennarow::detail {

struct PrivateFolder {
    std::filesystem::path path;
    UniqueHandle handle; // the open folder on POSIX systems; unused on Windows
};

// Makes the folder and its missing parents (mode 0700) and opens it. A folder that is a link
// or belongs to another user is refused; one of the user's own that others may enter is made
// private.
std::error_code OpenPrivateFolder(const std::filesystem::path& path, PrivateFolder& folder);

// Opens (with `create`, makes with mode 0600) a regular file of the folder for reading and
// writing; a link or anything else is refused.
std::error_code OpenFolderFile(const PrivateFolder& folder, const std::string& name, bool create,
                               UniqueHandle& file);

std::error_code ListFolder(const PrivateFolder& folder, std::vector<std::string>& names);
std::error_code RemoveFolderFile(const PrivateFolder& folder, const std::string& name);
// Makes a new file's name in the folder survive a crash.
std::error_code SyncFolder(const PrivateFolder& folder);

} // namespace pennarow::detail
