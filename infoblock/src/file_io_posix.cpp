#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pennarow::detail {

namespace {

std::error_code LastError() {
    // A failing call always sets errno; the fallback keeps a failure from reading as success.
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&&) = delete;
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now so that a failing close can be reported.
    std::error_code Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code() : LastError();
    }

private:
    int fd_;
};

// The type and length of an open file. Only these two are asked for: a query that includes the
// time stamps makes the kernel keep them exact, which costs the next write and fsync dearly.
std::error_code QueryFile(int fd, mode_t& mode, off_t& length) {
#ifdef STATX_TYPE
    struct statx query {};
    const unsigned wanted = STATX_TYPE | STATX_SIZE;
    const int queried = ::statx(fd, "", AT_EMPTY_PATH, wanted, &query);
    if (queried == 0 && (query.stx_mask & wanted) == wanted) {
        mode = query.stx_mode;
        length = static_cast<off_t>(query.stx_size);
        return {};
    }
    if (queried != 0 && errno != ENOSYS)
        return LastError();
#endif
    // Kernels without statx, or a file system that did not fill in both.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return LastError();
    mode = info.st_mode;
    length = info.st_size;
    return {};
}

// O_NONBLOCK keeps the open of a FIFO or a device from waiting; the regular-file test after it
// turns them away before any read or write.
FileHandle OpenRegular(const std::filesystem::path& file, int access, off_t& length,
                       std::error_code& error) {
    FileHandle handle(::open(file.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!handle.valid()) {
        error = LastError();
        return handle;
    }
    mode_t mode = 0;
    error = QueryFile(handle.get(), mode, length);
    if (error)
        return FileHandle(-1);
    if (!S_ISREG(mode)) {
        error = std::make_error_code(S_ISDIR(mode) ? std::errc::is_a_directory
                                                   : std::errc::not_supported);
        return FileHandle(-1);
    }
    return handle;
}

// Reads up to bytes.size() bytes from offset 0; `done` tells how many there were.
std::error_code ReadAt(int fd, std::string& bytes, std::size_t& done) {
    done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LastError();
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Writes every byte from offset 0.
std::error_code WriteAt(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LastError();
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Best effort after a failed write: the old length first (which frees what the growth took),
// then the old bytes, which lie where the file already had room for them.
void Restore(int fd, std::string_view old, off_t oldLength) {
    if (oldLength >= 0) {
        while (::ftruncate(fd, oldLength) != 0 && errno == EINTR) {
        }
    }
    static_cast<void>(WriteAt(fd, old));
    ::fsync(fd);
}

} // namespace

PrefixRead ReadPrefix(const std::filesystem::path& file, std::size_t count) {
    PrefixRead result;
    off_t length = 0;
    FileHandle handle = OpenRegular(file, O_RDONLY, length, result.error);
    if (!handle.valid())
        return result;
    result.bytes.resize(count);
    std::size_t done = 0;
    result.error = ReadAt(handle.get(), result.bytes, done);
    if (result.error) {
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(done);
    handle.Close();
    return result;
}

std::error_code OverwritePrefix(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    off_t oldLength = 0;
    // Read access too, for the old bytes that a failed write puts back.
    FileHandle handle = OpenRegular(file, O_RDWR, oldLength, error);
    if (!handle.valid())
        return error;

    const auto newLength = static_cast<off_t>(bytes.size());
    std::string old(static_cast<std::size_t>(std::min(oldLength, newLength)), '\0');
    std::size_t oldRead = 0;
    error = ReadAt(handle.get(), old, oldRead);
    if (error)
        return error;
    old.resize(oldRead);

    // Growing a short file first means that a lack of space usually shows up before any old
    // byte is overwritten. Where it shows up only part-way through the block (a file system
    // that allocates on write, a file size limit), the old bytes and length are put back.
    if (oldLength < newLength && ::ftruncate(handle.get(), newLength) != 0) {
        error = LastError();
        Restore(handle.get(), old, oldLength);
        return error;
    }
    error = WriteAt(handle.get(), bytes);
    if (!error && ::fsync(handle.get()) != 0)
        error = LastError();
    if (error) {
        Restore(handle.get(), old, oldLength < newLength ? oldLength : -1);
        return error;
    }
    return handle.Close();
}

} // namespace pennarow::detail
