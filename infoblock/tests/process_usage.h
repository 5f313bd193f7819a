// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a long run of the same work must keep flat: the process's open file descriptors, its
// heap in use and its resident memory. Linux only.

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PENNAROW_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PENNAROW_ASAN 1
#endif
#ifdef PENNAROW_ASAN
// Exported by the AddressSanitizer runtime of gcc and clang alike; gcc ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace pennarow::testing {

inline std::size_t OpenDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Bytes handed out by malloc and not yet freed.
inline std::size_t HeapInUse() {
#ifdef PENNAROW_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Resident memory; under AddressSanitizer freed memory stays resident in its quarantine, so
// there only the heap in use says whether memory is flat.
inline bool ResidentBytesMeaningful() {
#ifdef PENNAROW_ASAN
    return false;
#else
    return true;
#endif
}

inline std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace pennarow::testing
