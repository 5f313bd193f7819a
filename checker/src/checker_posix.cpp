// The checker launch on POSIX systems: Check2.bat is an sh script started by /bin/sh.

#include "pennarow/checker.h"
#include "pennarow/checker_script.h"
#include <pennarow/paths.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pennarow {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string Join(const std::string& folder, std::string_view name) {
    return JoinFolderAndName(folder, std::string(name), PathStyle::Posix);
}

bool IsRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool CopyContents(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAll(to, std::string_view(buffer, static_cast<size_t>(n))))
            return false;
    }
}

// Whatever stands at the copy's name is removed and the copy created exclusively, so a link
// planted there is never followed. The copy stays unexecutable until it is complete, so a script
// of an earlier save cannot start a half-written file.
void CopyChecker(const std::string& from, const std::string& to) {
    const FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!source.valid() || !IsRegularFile(source.get()))
        return;
    ::unlink(to.c_str());
    const FileDescriptor copy(
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!copy.valid())
        return;
    if (!CopyContents(source.get(), copy.get()) || ::fchmod(copy.get(), 0755) != 0)
        ::unlink(to.c_str());
}

// Appends to the script without following a link or blocking on a pipe planted at its name.
void AppendToScript(const std::string& path, std::string_view text) {
    const FileDescriptor script(::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644));
    if (script.valid() && IsRegularFile(script.get()))
        WriteAll(script.get(), text);
}

bool StartsWithMz(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    char head[2] = {};
    return file.valid() && IsRegularFile(file.get()) && ::read(file.get(), head, 2) == 2 &&
           head[0] == 'M' && head[1] == 'Z';
}

// An absolute path, since the script changes folder before it runs the program.
std::string FindOnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (dir.empty() || dir.front() != '/')
            continue;
        const std::string candidate = Join(std::string(dir), program);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The script runs in a new session with its standard streams on /dev/null and no descriptor of
// this program. sh reads it through a descriptor opened here, so a later save that rewrites
// Check2.bat before this sh has read it cannot change what this run does. A short-lived sh puts
// the script in the background and is reaped at once, so the script is neither waited for nor
// left as a zombie. posix_spawn keeps this safe in a threaded program.
void StartScript(const std::string& path) {
    const FileDescriptor opened(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!opened.valid() || !IsRegularFile(opened.get()))
        return;
    // Above the descriptors the child sets up, so that none of them replaces it.
    const FileDescriptor script(::fcntl(opened.get(), F_DUPFD_CLOEXEC, 10));
    if (!script.valid())
        return;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    const bool prepared =
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, script.get(), 3) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, 4) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF) == 0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &all) == 0;
    pid_t child = -1;
    if (prepared) {
        char shell[] = "/bin/sh";
        char option[] = "-c";
        char command[] = "/bin/sh /dev/fd/3 &";
        char* argv[] = {shell, option, command, nullptr};
        if (posix_spawn(&child, shell, &actions, &attributes, argv, environ) != 0)
            child = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace

void LaunchChecker(const std::filesystem::path& appFolder, const std::filesystem::path& trackFolder,
                   const std::filesystem::path& trackFileName) {
    // There are no drives here: the script starts from the root, as the batch lines do.
    const std::string& folder = trackFolder.native();
    const std::string& name = trackFileName.native();
    if (HasInterpreterCharacter<char>(folder) || HasInterpreterCharacter<char>(name))
        return;
    const std::string checker = Join(appFolder.native(), kCheckerName);
    const std::string script = Join(appFolder.native(), kScriptName);

    CopyChecker(checker, Join(folder, kCheckerCopyName));
    ::unlink(script.c_str());
    const std::string wine = StartsWithMz(checker) ? FindOnPath("wine") : std::string();
    AppendToScript(script, ComposePosixScript(folder, name, wine));
    StartScript(script);
}

void RemoveCheckerScript(const std::filesystem::path& appFolder) {
    ::unlink(Join(appFolder.native(), kScriptName).c_str());
}

} // namespace pennarow
