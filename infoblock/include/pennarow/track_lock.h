// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A track file opened for writing and locked against this program's other writers (an open
// file description lock on Linux, LockFileEx on Windows) for as long as its owner lives. Every
// read-modify-write of a block holds one from the read to the end of the write. Readers take no
// lock, and a program that does not lock is not kept out: callers compare the block they read
// under the lock with the one they planned from.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pennarow {

// Which file a path denoted, and its length and time then: device and inode on POSIX
// systems, volume serial number and file ID on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::uint64_t length = 0;
    std::int64_t modified = 0; // nanoseconds since 1970 (POSIX) or 100 ns since 1601 (Windows)

    // The same file, whatever its length and time.
    bool SameFile(const FileIdentity& other) const {
        return device == other.device && index == other.index;
    }
};

enum class LockOutcome {
    Locked,
    Busy,   // another writer held the lock for the whole wait
    Failed, // the file could not be opened for writing (see error)
};

// How long a writer waits for another to let go of a track before it gives up.
inline constexpr std::chrono::milliseconds kDefaultLockWait{10000};

struct TrackLockResult;

class TrackLock {
public:
    TrackLock();
    TrackLock(TrackLock&&) noexcept;
    TrackLock& operator=(TrackLock&&) noexcept;
    ~TrackLock();

    bool locked() const;
    // The file when it was locked (its length and time as they were then).
    const FileIdentity& identity() const;

    // The first min(length, 4000) bytes as they are now.
    std::error_code ReadBlock(std::string& bytes) const;

    // Writes `bytes` at offset 0 with the writer's care: a short file is grown first, and a write
    // that fails part-way puts `old` (the bytes it replaces, as ReadBlock gave them) and the
    // old length back. `length`, when set and shorter than a file of at most 4000 bytes, is the
    // file's length afterwards (undo gives a grown file its old length back); a longer file is
    // never cut. Flushed before it returns.
    std::error_code WriteBlock(std::string_view bytes, std::string_view old,
                               std::optional<std::uint64_t> length = std::nullopt);

    // Lets go of the lock and closes the file; reports a failing close.
    std::error_code Close();

private:
    friend TrackLockResult LockTrack(const std::filesystem::path&, std::chrono::milliseconds);
    struct State;
    std::unique_ptr<State> state_;
};

struct TrackLockResult {
    LockOutcome outcome = LockOutcome::Failed;
    TrackLock lock;        // locked for Locked
    std::error_code error; // why, for Failed
};

// Opens an existing regular file on a disk for writing, with the writer's tests (nothing is
// created or truncated, and the file is tested and written on one open file), then waits up to
// `wait` for the lock. Where the file system has no locks, the file is opened unlocked.
TrackLockResult LockTrack(const std::filesystem::path& file,
                          std::chrono::milliseconds wait = kDefaultLockWait);

} // namespace pennarow
