// SPDX-License-Identifier: GPL-3.0-or-later
// The checker launch on Linux. Check.exe is used only from a folder that no other user can
// change. Each save copies it into a new folder of its own inside a folder that only this user
// can change, and starts an sh script, Check2.bat, that runs the copy with the track's folder as
// its current folder and removes it afterwards. Nothing is written into the track's folder, and
// nothing runs unless this save made it.

#include "pennarow/checker.h"
#include "pennarow/checker_location.h"
#include "pennarow/checker_script.h"
#include <pennarow/paths.h>
#include <pennarow/unique_handle.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <random>
#include <spawn.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>

extern char** environ;

namespace pennarow {
namespace {

// No checker is that big; a larger file is not copied at all.
constexpr off_t kMaxCheckerSize = off_t{256} << 20;

std::string Join(const std::string& folder, std::string_view name) {
    return JoinFolderAndName(folder, std::string(name), PathStyle::Posix);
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

// Copies one run of bytes at the same offset, by the kernel where it can.
bool CopyRange(int from, int to, off_t start, off_t end) {
    loff_t in = start;
    loff_t out = start;
    while (in < end) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(end - in), 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP))
            return false;
        // File systems that cannot copy between themselves: by hand.
        char buffer[65536];
        while (in < end) {
            const ssize_t got = ::pread(
                from, buffer, static_cast<size_t>(std::min<loff_t>(end - in, sizeof buffer)), in);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put =
                    ::pwrite(to, buffer + done, static_cast<size_t>(got - done), out);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    return false;
                done += put;
                out += put;
            }
            in += got;
        }
    }
    return true;
}

// A reflink where the file system has them; otherwise the runs of data one by one, so that holes
// stay holes.
bool CopyContents(int from, int to, off_t size) {
    if (::ioctl(to, FICLONE, from) == 0)
        return true;
    off_t at = 0;
    while (at < size) {
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole up to the end
        if (data < 0)
            data = at; // no hole information: all of it is data
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        if (!CopyRange(from, to, data, hole))
            return false;
        at = hole;
    }
    return ::ftruncate(to, size) == 0;
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

LaunchResult Failed(LaunchOutcome outcome, const std::filesystem::path& path,
                    std::error_code error = {}) {
    return {outcome, path, RefusalReason::None, error};
}

bool OwnedByUsOrRoot(const struct stat& facts) {
    return facts.st_uid == ::geteuid() || facts.st_uid == 0;
}

bool OthersMayWrite(const struct stat& facts) {
    return (facts.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// No other user can move or replace what lies in this folder or in any folder above it: each
// belongs to this user or root and only its owner may write it, or it is sticky (so that others
// can move only their own entries).
bool FoldersFromHereUpAreSafe(int folder) {
    struct stat facts {};
    if (::fstat(folder, &facts) != 0 || !S_ISDIR(facts.st_mode))
        return false;
    UniqueHandle current;
    int at = folder;
    for (int depth = 0; depth < 256; ++depth) {
        if (!OwnedByUsOrRoot(facts) || (OthersMayWrite(facts) && (facts.st_mode & S_ISVTX) == 0))
            return false;
        UniqueHandle parent(::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!parent.valid() || ::fstat(parent.get(), &above) != 0)
            return false;
        if (above.st_dev == facts.st_dev && above.st_ino == facts.st_ino)
            return true; // the root is its own parent
        facts = above;
        current = std::move(parent);
        at = current.get();
    }
    return false;
}

// A folder for this user's own files: it is theirs, only they may write it, and no other user
// can change the folders above it.
bool NoOtherUserCanChange(int folder) {
    struct stat facts {};
    return ::fstat(folder, &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == ::geteuid() &&
           !OthersMayWrite(facts) && FoldersFromHereUpAreSafe(folder);
}

// The path the kernel knows an open file or folder by, with no link in it, so that the script
// reaches it only through the folders that were checked.
std::string PathOf(int fd) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target || target[0] != '/')
        return {};
    return std::string(target, static_cast<size_t>(length));
}

struct Checker {
    UniqueHandle folder; // where it was found
    UniqueHandle file;
    std::string folderPath;
    struct stat facts {};
    bool windows = false; // starts with MZ
};

// A Check.exe reached through a link is used only when the folders of the file it leads to are
// as safe as those of the link.
bool TargetFoldersAreSafe(const Checker& checker) {
    struct stat entry {};
    const std::string name(kCheckerName);
    if (::fstatat(checker.folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        entry.st_dev == checker.facts.st_dev && entry.st_ino == checker.facts.st_ino)
        return true;
    const std::string target = PathOf(checker.file.get());
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return false;
    const UniqueHandle folder(::open(slash == 0 ? "/" : target.substr(0, slash).c_str(),
                                     O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder.valid() &&
           ::fstatat(folder.get(), target.substr(slash + 1).c_str(), &entry, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           entry.st_dev == checker.facts.st_dev && entry.st_ino == checker.facts.st_ino &&
           FoldersFromHereUpAreSafe(folder.get());
}

// Check.exe from the first folder that has one. It is run only when it is a regular file of
// this user's or root's that no other user may write, in a folder no other user can change, not
// too big to copy, and, for a native program, made executable by its owner.
std::variant<Checker, LaunchResult> FindChecker(const std::string& appFolder) {
    const std::vector<std::string> folders =
        CheckerFolders(appFolder, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    for (const std::string& folder : folders) {
        Checker checker;
        checker.folderPath = folder;
        checker.folder = UniqueHandle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!checker.folder.valid())
            continue;
        const std::string name(kCheckerName);
        const std::string path = Join(folder, kCheckerName);
        checker.file = UniqueHandle(::openat(checker.folder.get(), name.c_str(),
                                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!checker.file.valid()) {
            if (errno == ENOENT)
                continue;
            return LaunchResult{LaunchOutcome::CheckerRefused, path,
                                errno == EACCES || errno == EPERM ? RefusalReason::Unreadable
                                                                  : RefusalReason::NotAFile,
                                LastError()};
        }
        const auto refused = [&](RefusalReason reason) {
            return LaunchResult{LaunchOutcome::CheckerRefused, path, reason, {}};
        };
        if (::fstat(checker.file.get(), &checker.facts) != 0 || !S_ISREG(checker.facts.st_mode))
            return refused(RefusalReason::NotAFile);
        if (!OwnedByUsOrRoot(checker.facts))
            return refused(RefusalReason::OthersOwnIt);
        if (OthersMayWrite(checker.facts))
            return refused(RefusalReason::OthersCanWrite);
        if (!FoldersFromHereUpAreSafe(checker.folder.get()) || !TargetFoldersAreSafe(checker))
            return refused(RefusalReason::OthersCanChange);
        if (checker.facts.st_size > kMaxCheckerSize)
            return refused(RefusalReason::TooBig);
        char head[2] = {};
        checker.windows =
            ::pread(checker.file.get(), head, 2, 0) == 2 && head[0] == 'M' && head[1] == 'Z';
        if (!checker.windows && (checker.facts.st_mode & S_IXUSR) == 0)
            return refused(RefusalReason::NotExecutable);
        return checker;
    }
    return Failed(LaunchOutcome::NoChecker, folders.back());
}

struct WorkFolder {
    UniqueHandle handle;
    std::string path;
};

// The work folders that only this user can change, in their order: the checker's own folder,
// then $XDG_RUNTIME_DIR/pennarow, made when missing and `make` says so. That one is entered from
// its parent without following a link, so a link planted in its place leads nowhere.
std::vector<WorkFolder> UsableWorkFolders(const Checker& checker, bool make) {
    std::vector<WorkFolder> usable;
    const std::vector<std::string> folders =
        WorkFolders(checker.folderPath, std::getenv("XDG_RUNTIME_DIR"));
    for (size_t i = 0; i < folders.size(); ++i) {
        WorkFolder work;
        if (i == 0) {
            work.handle = UniqueHandle(::fcntl(checker.folder.get(), F_DUPFD_CLOEXEC, 0));
        } else {
            const std::filesystem::path path(folders[i]);
            const UniqueHandle parent(
                ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!parent.valid() || !FoldersFromHereUpAreSafe(parent.get()))
                continue;
            if (make)
                ::mkdirat(parent.get(), path.filename().c_str(), 0700);
            work.handle = UniqueHandle(::openat(parent.get(), path.filename().c_str(),
                                                O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!work.handle.valid() || !NoOtherUserCanChange(work.handle.get()) ||
            ::faccessat(work.handle.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
            continue;
        work.path = PathOf(work.handle.get());
        if (work.path.empty())
            continue;
        usable.push_back(std::move(work));
        if (make)
            break; // the first one is used
    }
    return usable;
}

std::string FreshName(std::string_view prefix) {
    static std::mt19937_64 random{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(prefix).append(suffix);
}

constexpr std::string_view kSaveFolderPrefix = ".Check.";

// Removes a save's folder and the two files it may hold, never following a link.
void RemoveSaveFolder(int work, const std::string& name) {
    const UniqueHandle folder(
        ::openat(work, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.valid()) {
        ::unlinkat(folder.get(), std::string(kCheckerCopyName).c_str(), 0);
        ::unlinkat(folder.get(), std::string(kScriptName).c_str(), 0);
    }
    ::unlinkat(work, name.c_str(), AT_REMOVEDIR);
}

// A new folder of this save's own inside the work folder, for the copy and the script's first
// name; removed with what is in it unless the save gets as far as starting the script.
class SaveFolder {
public:
    explicit SaveFolder(const WorkFolder& work) : work_(work) {
        for (int attempt = 0; attempt < 8 && !handle_.valid(); ++attempt) {
            name_ = FreshName(kSaveFolderPrefix);
            if (::mkdirat(work.handle.get(), name_.c_str(), 0700) == 0)
                handle_ = UniqueHandle(::openat(work.handle.get(), name_.c_str(),
                                                O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            else if (errno != EEXIST)
                break;
        }
        if (!handle_.valid())
            error_ = LastError();
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
    ~SaveFolder() {
        if (!keep_ && handle_.valid())
            RemoveSaveFolder(work_.handle.get(), name_);
    }

    bool valid() const { return handle_.valid(); }
    std::error_code error() const { return error_; }
    int get() const { return handle_.get(); }
    std::string path() const { return Join(work_.path, name_); }
    void Keep() { keep_ = true; }

private:
    const WorkFolder& work_;
    UniqueHandle handle_;
    std::string name_;
    std::error_code error_;
    bool keep_ = false;
};

// A file of that size can be written under the process's file size limit. Checked first, so
// that a limit never stops a copy part-way (nor, where SIGXFSZ is not ignored, ends the program).
bool FitsFileSizeLimit(off_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// The copy: Check.exe's permission bits less the umask (the kernel applies it), never set-user
// or set-group. Gives the copy opened for reading, which the script checks its name against. A
// copy that fails part-way (a full disk, a file size limit) is removed with the save's folder.
UniqueHandle CopyChecker(const Checker& checker, const SaveFolder& folder, std::error_code& error) {
    const std::string name(kCheckerCopyName);
    if (!FitsFileSizeLimit(checker.facts.st_size)) {
        error = std::make_error_code(std::errc::file_too_large);
        return UniqueHandle();
    }
    {
        UniqueHandle copy(::openat(folder.get(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   checker.facts.st_mode & 0777));
        errno = 0;
        if (!copy.valid() || !CopyContents(checker.file.get(), copy.get(), checker.facts.st_size) ||
            !copy.Close()) {
            error = LastError();
            return UniqueHandle();
        }
    }
    UniqueHandle copy(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!copy.valid())
        error = LastError();
    return copy;
}

// The script under its first name in the save's folder, then moved over Check2.bat in the work
// folder in one step, so that two saves never write into one script. Gives it opened for sh.
UniqueHandle WriteScript(const WorkFolder& work, const SaveFolder& folder, std::string_view text,
                         std::error_code& error) {
    const std::string name(kScriptName);
    if (!FitsFileSizeLimit(static_cast<off_t>(text.size()))) {
        error = std::make_error_code(std::errc::file_too_large);
        return UniqueHandle();
    }
    UniqueHandle script(::openat(folder.get(), name.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    errno = 0;
    if (!script.valid() || !WriteAll(script.get(), text) ||
        ::renameat(folder.get(), name.c_str(), work.handle.get(), name.c_str()) != 0) {
        error = LastError();
        return UniqueHandle();
    }
    return script;
}

// An absolute path, found once from the cleaned PATH.
std::string FindOnPath(const std::string& path, std::string_view program) {
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        const std::string candidate = Join(dir, program);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// This program's environment with PATH replaced by the cleaned one; sh, the checker and wine
// (whose Debian wrapper runs dpkg and grep by name) look commands up only there.
class ScriptEnvironment {
public:
    explicit ScriptEnvironment(const std::string& path) {
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::string_view(*entry).substr(0, 5) != "PATH=")
                pointers_.push_back(*entry);
        path_ = "PATH=" + path;
        pointers_.push_back(path_.data());
        pointers_.push_back(nullptr);
    }
    char** get() { return pointers_.data(); }

private:
    std::string path_;
    std::vector<char*> pointers_;
};

// The script runs in a new session with its standard streams on /dev/null and no descriptor of
// this program but the three it is given: itself (3), the copy (4) and the track folder (5). sh
// reads it through the descriptor, so a later save that replaces Check2.bat cannot change what
// this run does. A short-lived sh puts the script in the background and is reaped at once, so
// the script is neither waited for nor left as a zombie. posix_spawn keeps this safe in a
// threaded program. Gives whether the script was started.
bool StartScript(int script, int copy, int trackFolder, char** environment) {
    // Above the descriptors the child sets up, so that none of them replaces another.
    const UniqueHandle scriptHigh(::fcntl(script, F_DUPFD_CLOEXEC, 10));
    const UniqueHandle copyHigh(::fcntl(copy, F_DUPFD_CLOEXEC, 10));
    const UniqueHandle folderHigh(::fcntl(trackFolder, F_DUPFD_CLOEXEC, 10));
    if (!scriptHigh.valid() || !copyHigh.valid() || !folderHigh.valid())
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    const bool prepared =
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, scriptHigh.get(), 3) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, copyHigh.get(), 4) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, folderHigh.get(), 5) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, 6) == 0 &&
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
        if (posix_spawn(&child, shell, &actions, &attributes, argv, environment) != 0)
            child = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (child <= 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where the last script was written, for Exit.
std::string& LastScript() {
    static std::string path;
    return path;
}

// The work folders that exist and only this user can change, entered without following a link.
std::vector<WorkFolder> ExistingWorkFolders(const std::string& appFolder) {
    auto checker = FindChecker(appFolder);
    if (const Checker* found = std::get_if<Checker>(&checker))
        return UsableWorkFolders(*found, false);
    return {};
}

} // namespace

LaunchResult LaunchChecker(const std::filesystem::path& appFolder,
                           const std::filesystem::path& trackFolder,
                           const std::filesystem::path& trackFileName) {
    // There are no drives here: the script starts from the root, as the batch lines do.
    const std::string& folder = trackFolder.native();
    const std::string& name = trackFileName.native();
    auto found = FindChecker(appFolder.native());
    if (LaunchResult* refused = std::get_if<LaunchResult>(&found))
        return *refused;
    const Checker& checker = std::get<Checker>(found);
    std::vector<WorkFolder> usable = UsableWorkFolders(checker, true);
    if (usable.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        return Failed(LaunchOutcome::NoWorkFolder, WorkFolders(checker.folderPath, runtime).back());
    }
    // The folder as it is now, right after the save; the script runs only in this one.
    const UniqueHandle track(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!track.valid())
        return Failed(LaunchOutcome::TrackFolderUnusable, trackFolder, LastError());

    const WorkFolder* work = &usable.front();
    SaveFolder save(*work);
    if (!save.valid())
        return Failed(LaunchOutcome::CopyFailed, work->path, save.error());
    std::error_code error;
    const UniqueHandle copy = CopyChecker(checker, save, error);
    if (!copy.valid())
        return Failed(LaunchOutcome::CopyFailed, save.path(), error);
    const std::string path = CleanPath(std::getenv("PATH"));
    const std::string wine = checker.windows ? FindOnPath(path, "wine") : std::string();
    const UniqueHandle script =
        WriteScript(*work, save, ComposePosixScript(folder, name, save.path(), wine), error);
    if (!script.valid())
        return Failed(LaunchOutcome::ScriptFailed, Join(work->path, kScriptName), error);
    LastScript() = Join(work->path, kScriptName);
    // From here the script removes the copy and its folder.
    ScriptEnvironment environment(path);
    errno = 0;
    if (!StartScript(script.get(), copy.get(), track.get(), environment.get()))
        return Failed(LaunchOutcome::StartFailed, {}, LastError());
    save.Keep();
    return {};
}

void RemoveCheckerScript(const std::filesystem::path& appFolder) {
    if (!LastScript().empty())
        ::unlink(LastScript().c_str());
    ::unlink(Join(appFolder.native(), kScriptName).c_str());
    for (const WorkFolder& work : ExistingWorkFolders(appFolder.native()))
        ::unlinkat(work.handle.get(), std::string(kScriptName).c_str(), 0);
}

void RemoveStaleCheckerFolders(const std::filesystem::path& appFolder) {
    const std::time_t dayAgo = std::time(nullptr) - 24 * 60 * 60;
    for (const WorkFolder& work : ExistingWorkFolders(appFolder.native())) {
        const UniqueHandle listing(
            ::openat(work.handle.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        DIR* entries =
            listing.valid() ? ::fdopendir(::fcntl(listing.get(), F_DUPFD_CLOEXEC, 0)) : nullptr;
        if (entries == nullptr)
            continue;
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            struct stat facts {};
            if (name.starts_with(kSaveFolderPrefix) &&
                ::fstatat(work.handle.get(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(facts.st_mode) && facts.st_uid == ::geteuid() && facts.st_mtime < dayAgo)
                stale.push_back(name);
        }
        ::closedir(entries);
        for (const std::string& name : stale)
            RemoveSaveFolder(work.handle.get(), name);
    }
}

} // namespace pennarow
