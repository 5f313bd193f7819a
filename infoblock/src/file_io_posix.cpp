// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io_platform.h"
#include "kernel_file_systems.h"

#include <pennarow/track_file.h>

#include <cerrno>
#include <cstdio>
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
    return std::make_error_code(S_ISDIR(mode) ? std::errc::is_a_directory
                                              : std::errc::not_supported);
}

OpenedFile Refused(std::error_code error) {
    OpenedFile refused;
    refused.error = error;
    return refused;
}

// The file behind a descriptor opened only to look at it, opened again for reading and writing
// without a second look-up of its name. Without /proc (a bare chroot) the name is opened again
// and must still denote the same file.
UniqueHandle Reopen(int located, const std::filesystem::path& file, const FileFacts& facts) {
    constexpr int flags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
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

} // namespace

// O_NONBLOCK keeps the open of a FIFO or a device from waiting; the regular-file test after it
// turns them away before any read.
OpenedFile OpenForReading(const std::filesystem::path& file) {
    OpenedFile opened;
    opened.handle =
        UniqueHandle(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.handle.valid())
        return Refused(LastError());
    FileFacts facts;
    if (const std::error_code error = QueryFile(opened.handle.get(), facts))
        return Refused(error);
    if (!S_ISREG(facts.mode))
        return Refused(NotRegular(facts.mode));
    opened.length = static_cast<std::uint64_t>(facts.length);
    return opened;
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
    opened.handle = Reopen(located.get(), file, facts);
    if (!opened.handle.valid())
        return Refused(LastError());
    opened.length = static_cast<std::uint64_t>(facts.length);
    return opened;
}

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

std::error_code IdentityOf(const UniqueHandle& file, FileIdentity& identity) {
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return LastError();
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    identity.length = static_cast<std::uint64_t>(info.st_size);
    identity.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return {};
}

namespace {

std::error_code LockCall(int fd, short type, std::uint64_t offset, std::uint64_t length,
                         bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return {};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return std::make_error_code(std::errc::resource_unavailable_try_again);
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)
            return std::make_error_code(std::errc::no_lock_available);
        return LastError();
    }
}

} // namespace

std::error_code LockRange(const UniqueHandle& file, std::uint64_t offset, std::uint64_t length,
                          LockKind kind, bool wait) {
    return LockCall(file.get(), kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK, offset, length,
                    wait);
}

void UnlockRange(const UniqueHandle& file, std::uint64_t offset, std::uint64_t length) {
    static_cast<void>(LockCall(file.get(), F_UNLCK, offset, length, false));
}

std::error_code LockWholeFile(const UniqueHandle& file, bool wait) {
    return LockCall(file.get(), F_WRLCK, 0, 0, wait);
}

} // namespace pennarow::detail
