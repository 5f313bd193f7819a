// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io_platform.h"
#include "journal_folder.h"

#include <pennarow/journal.h>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pennarow::detail {

std::error_code OpenPrivateFolder(const std::filesystem::path& path, PrivateFolder& folder) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    UniqueHandle handle(::open(path.c_str(), flags));
    if (!handle.valid() && errno == ENOENT) {
        // Each missing folder on the way is made private, as the base folders of the user's
        // state are meant to be.
        std::filesystem::path partial;
        for (const std::filesystem::path& part : path) {
            partial /= part;
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return LastError();
        }
        handle = UniqueHandle(::open(path.c_str(), flags));
    }
    if (!handle.valid()) {
        const std::error_code error = LastError();
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return make_error_code(JournalError::NotPrivate);
        return error;
    }
    struct stat info {};
    if (::fstat(handle.get(), &info) != 0)
        return LastError();
    if (info.st_uid != ::geteuid())
        return make_error_code(JournalError::NotPrivate);
    if ((info.st_mode & 077) != 0 && ::fchmod(handle.get(), 0700) != 0)
        return LastError();
    folder.path = path;
    folder.handle = std::move(handle);
    return {};
}

std::error_code OpenFolderFile(const PrivateFolder& folder, const std::string& name, bool create,
                               UniqueHandle& file) {
    const int flags =
        O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
    UniqueHandle opened(::openat(folder.handle.get(), name.c_str(), flags, 0600));
    if (!opened.valid())
        return errno == ELOOP ? make_error_code(JournalError::NotPrivate) : LastError();
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0)
        return LastError();
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return make_error_code(JournalError::NotPrivate);
    if ((info.st_mode & 077) != 0 && ::fchmod(opened.get(), 0600) != 0)
        return LastError();
    file = std::move(opened);
    return {};
}

std::error_code ListFolder(const PrivateFolder& folder, std::vector<std::string>& names) {
    names.clear();
    const int fd = ::openat(folder.handle.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return LastError();
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const std::error_code error = LastError();
        ::close(fd);
        return error;
    }
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return {};
}

std::error_code RemoveFolderFile(const PrivateFolder& folder, const std::string& name) {
    return ::unlinkat(folder.handle.get(), name.c_str(), 0) == 0 ? std::error_code()
                                                                 : LastError();
}

std::error_code SyncFolder(const PrivateFolder& folder) {
    return ::fsync(folder.handle.get()) == 0 ? std::error_code() : LastError();
}

} // namespace pennarow::detail

namespace pennarow {

std::filesystem::path DefaultJournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::filesystem::path(state) / "pennarow";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/')
        return {};
    return std::filesystem::path(home) / ".local" / "state" / "pennarow";
}

} // namespace pennarow
