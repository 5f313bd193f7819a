// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io_platform.h"
#include "kernel_file_systems.h"

#include <pennarow/track_file.h>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pennarow::detail {

std::error_code LastError() {
    // A failing call always sets errno; the fallback keeps a failure from reading as success.
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

namespace {

struct FileFacts {
    mode_t mode = 0;
    off_t length = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// Only the type and the length are asked for, and the identity when `identity` says so: a query
// that includes the time stamps makes the kernel keep them exact, which costs the next write and
// fsync dearly.
std::error_code QueryFile(int fd, FileFacts& facts, bool identity = false) {
#ifdef STATX_TYPE
    struct statx query {};
    const unsigned wanted = STATX_TYPE | STATX_SIZE | (identity ? STATX_INO : 0u);
    const int queried = ::statx(fd, "", AT_EMPTY_PATH, wanted, &query);
    if (queried == 0 && (query.stx_mask & wanted) == wanted) {
        facts.mode = query.stx_mode;
        facts.length = static_cast<off_t>(query.stx_size);
        facts.device = makedev(query.stx_dev_major, query.stx_dev_minor);
        facts.inode = static_cast<ino_t>(query.stx_ino);
        return {};
    }
    if (queried != 0 && errno != ENOSYS)
        return LastError();
#endif
    // Kernels without statx, or a file system that did not fill in all of them.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return LastError();
    facts = {info.st_mode, info.st_size, info.st_dev, info.st_ino};
    return {};
}

std::error_code NotRegular(mode_t mode) {
    return S_ISDIR(mode) ? std::make_error_code(std::errc::is_a_directory)
                         : make_error_code(TrackFileError::NotRegularFile);
}

OpenedFile Refused(std::error_code error) {
    OpenedFile refused;
    refused.error = error;
    return refused;
}

// The file behind a descriptor opened only to look at it, opened again with `flags` without a
// second look-up of its name. Without /proc (a bare chroot) the name is opened again and must
// still denote the same file.
UniqueHandle Reopen(int located, const std::filesystem::path& file, const FileFacts& facts,
                    int flags) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", located);
    UniqueHandle reopened(::open(link, flags));
    if (reopened.valid() || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return reopened;
    reopened = UniqueHandle(::open(file.c_str(), flags));
    FileFacts again;
    if (reopened.valid() && (QueryFile(reopened.get(), again, true) ||
                             again.device != facts.device || again.inode != facts.inode)) {
        errno = ESTALE;
        return UniqueHandle();
    }
    return reopened;
}

constexpr int kReadFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;

// A file located through a handle that cannot read it (O_PATH), opened for reading through that
// handle only when it is a regular file.
OpenedFile ReopenForReading(const UniqueHandle& located, const std::filesystem::path& file) {
    if (!located.valid())
        return Refused(LastError());
    FileFacts facts;
    if (const std::error_code error = QueryFile(located.get(), facts, true))
        return Refused(error);
    if (!S_ISREG(facts.mode))
        return Refused(NotRegular(facts.mode));
    OpenedFile opened;
    opened.handle = Reopen(located.get(), file, facts, kReadFlags);
    if (!opened.handle.valid())
        return Refused(LastError());
    opened.length = static_cast<std::uint64_t>(facts.length);
    return opened;
}

EntryKind KindOfType(unsigned char type) {
    switch (type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
        return EntryKind::Link;
    case DT_UNKNOWN:
        return EntryKind::Unknown;
    default:
        return EntryKind::Other;
    }
}

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

} // namespace

// O_PATH opens nothing: a FIFO or a device at the name sees no open at all. Links are followed.
OpenedFile OpenForReading(const std::filesystem::path& file) {
    const UniqueHandle located(::open(file.c_str(), O_PATH | O_CLOEXEC));
    return ReopenForReading(located, file);
}

// The listing said what the entry is, so a regular file costs one open and no query. O_NOFOLLOW
// and O_NONBLOCK keep an entry swapped meanwhile for a link or a FIFO from taking the reader
// elsewhere or making it wait; a FIFO put there is read as empty and so holds no block.
OpenedFile OpenEntryForReading(const OpenFolder& folder, const FolderEntry& entry) {
    switch (entry.kind) {
    case EntryKind::Folder:
        return Refused(std::make_error_code(std::errc::is_a_directory));
    case EntryKind::Other:
        return Refused(make_error_code(TrackFileError::NotRegularFile));
    case EntryKind::File: {
        OpenedFile opened;
        opened.handle = UniqueHandle(
            ::openat(folder.handle().get(), entry.name.c_str(), kReadFlags | O_NOFOLLOW));
        if (opened.handle.valid())
            return opened;
        if (errno != ELOOP)
            return Refused(LastError());
        break; // a link now: looked at as one
    }
    case EntryKind::Link:
    case EntryKind::Unknown:
        break;
    }
    const UniqueHandle located(
        ::openat(folder.handle().get(), entry.name.c_str(), O_PATH | O_CLOEXEC));
    return ReopenForReading(located, folder.path() / entry.name);
}

// O_PATH opens nothing: a device or a FIFO at the name sees no open at all. Links are followed,
// as the reader follows them, so a track reached through a link is saved through it.
OpenedFile OpenForWriting(const std::filesystem::path& file) {
    const UniqueHandle located(::open(file.c_str(), O_PATH | O_CLOEXEC));
    if (!located.valid())
        return Refused(LastError());
    FileFacts facts;
    if (const std::error_code error = QueryFile(located.get(), facts, true))
        return Refused(error);
    if (!S_ISREG(facts.mode))
        return Refused(NotRegular(facts.mode));
    struct statfs system {};
    if (::fstatfs(located.get(), &system) != 0)
        return Refused(LastError());
    if (IsKernelFileSystem(static_cast<unsigned long>(system.f_type)))
        return Refused(make_error_code(TrackFileError::KernelFileSystem));

    OpenedFile opened;
    opened.handle = Reopen(located.get(), file, facts, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (!opened.handle.valid())
        return Refused(LastError());
    opened.length = static_cast<std::uint64_t>(facts.length);
    return opened;
}

} // namespace pennarow::detail

namespace pennarow {

OpenFolder OpenFolder::Open(const std::filesystem::path& path, std::error_code& error) {
    OpenFolder folder;
    folder.handle_ = UniqueHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.handle_.valid()) {
        error = detail::LastError();
        return {};
    }
    error.clear();
    folder.path_ = path;
    return folder;
}

// O_DIRECTORY turns away anything but a folder before it is opened; O_NOFOLLOW a link to one.
OpenFolder OpenFolder::OpenChild(const FolderEntry& entry, std::error_code& error) const {
    OpenFolder folder;
    folder.handle_ = UniqueHandle(::openat(handle_.get(), entry.name.c_str(),
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.handle_.valid()) {
        error = errno == ELOOP ? std::make_error_code(std::errc::not_a_directory)
                               : detail::LastError();
        return {};
    }
    error.clear();
    folder.path_ = path_ / entry.name;
    return folder;
}

bool OpenFolder::LeadsToFolder(const FolderEntry& entry) const {
    if (entry.kind == EntryKind::Folder)
        return true;
    struct stat info {};
    return ::fstatat(handle_.get(), entry.name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
}

std::error_code OpenFolder::List(std::vector<FolderEntry>& entries) const {
    entries.clear();
    if (::lseek(handle_.get(), 0, SEEK_SET) != 0)
        return detail::LastError();
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t n = ::getdents64(handle_.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return detail::LastError();
        if (n == 0)
            return {};
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            FolderEntry entry{name, detail::KindOfType(d->d_type)};
            // Only where the file system does not give the type is it asked for.
            if (entry.kind == EntryKind::Unknown) {
                struct stat info {};
                if (::fstatat(handle_.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                    entry.kind = detail::KindOfMode(info.st_mode);
            }
            entries.push_back(std::move(entry));
        }
    }
}

} // namespace pennarow

namespace pennarow::detail {

std::error_code ReadSome(const UniqueHandle& file, std::uint64_t offset, char* data,
                         std::size_t size, std::size_t& done) {
    for (;;) {
        const ssize_t n = ::pread(file.get(), data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LastError();
        done = static_cast<std::size_t>(n);
        return {};
    }
}

std::error_code WriteSome(const UniqueHandle& file, std::uint64_t offset, const char* data,
                          std::size_t size, std::size_t& done) {
    for (;;) {
        const ssize_t n = ::pwrite(file.get(), data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LastError();
        done = static_cast<std::size_t>(n);
        return {};
    }
}

std::error_code SetLength(const UniqueHandle& file, std::uint64_t length) {
    while (::ftruncate(file.get(), static_cast<off_t>(length)) != 0) {
        if (errno != EINTR)
            return LastError();
    }
    return {};
}

std::error_code Flush(const UniqueHandle& file) {
    return ::fsync(file.get()) == 0 ? std::error_code() : LastError();
}

} // namespace pennarow::detail
