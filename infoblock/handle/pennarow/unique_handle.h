// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one owner of an operating-system handle (a descriptor on POSIX systems, a HANDLE on
// Windows): closed when its owner goes, moved but never copied. Only the platform calls differ.

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace pennarow {

#ifdef _WIN32
struct HandleCalls {
    using Native = HANDLE;
    static Native Invalid() { return INVALID_HANDLE_VALUE; }
    // Some calls give a null handle when they fail, others INVALID_HANDLE_VALUE.
    static bool Valid(Native handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    static bool Close(Native handle) { return ::CloseHandle(handle) != 0; }
};
#else
struct HandleCalls {
    using Native = int;
    static Native Invalid() { return -1; }
    static bool Valid(Native fd) { return fd >= 0; }
    static bool Close(Native fd) { return ::close(fd) == 0; }
};
#endif

class UniqueHandle {
public:
    using Native = HandleCalls::Native;

    UniqueHandle() = default;
    explicit UniqueHandle(Native handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.Release();
        }
        return *this;
    }
    ~UniqueHandle() { Close(); }

    Native get() const { return handle_; }
    bool valid() const { return HandleCalls::Valid(handle_); }
    Native Release() { return std::exchange(handle_, HandleCalls::Invalid()); }
    // Closes now, so that a failing close can be reported; true when nothing failed.
    bool Close() {
        const Native handle = Release();
        return !HandleCalls::Valid(handle) || HandleCalls::Close(handle);
    }

private:
    Native handle_ = HandleCalls::Invalid();
};

} // namespace pennarow
