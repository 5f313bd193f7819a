#include "file_io.h"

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

// O_NONBLOCK keeps the open of a FIFO or a device from waiting; the regular-file test after it
// turns them away before any read or write.
FileHandle OpenRegular(const std::filesystem::path& file, int access, struct stat& info,
                       std::error_code& error) {
    FileHandle handle(::open(file.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!handle.valid()) {
        error = LastError();
        return handle;
    }
    if (::fstat(handle.get(), &info) != 0) {
        error = LastError();
        return FileHandle(-1);
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(S_ISDIR(info.st_mode) ? std::errc::is_a_directory
                                                           : std::errc::not_supported);
        return FileHandle(-1);
    }
    return handle;
}

} // namespace

PrefixRead ReadPrefix(const std::filesystem::path& file, std::size_t count) {
    PrefixRead result;
    struct stat info {};
    FileHandle handle = OpenRegular(file, O_RDONLY, info, result.error);
    if (!handle.valid())
        return result;
    result.bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(handle.get(), result.bytes.data() + done, count - done,
                                  static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = LastError();
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
    handle.Close();
    return result;
}

std::error_code OverwritePrefix(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    struct stat info {};
    FileHandle handle = OpenRegular(file, O_WRONLY, info, error);
    if (!handle.valid())
        return error;

    // Growing a short file first means that a lack of space shows up before any old byte is
    // overwritten, rather than part-way through the new block.
    const off_t oldLength = info.st_size;
    const auto newLength = static_cast<off_t>(bytes.size());
    if (oldLength < newLength) {
        if (::ftruncate(handle.get(), newLength) != 0) {
            error = LastError();
            while (::ftruncate(handle.get(), oldLength) != 0 && errno == EINTR) {
            }
            return error;
        }
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(handle.get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LastError();
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(handle.get()) != 0)
        return LastError();
    return handle.Close();
}

} // namespace pennarow::detail
