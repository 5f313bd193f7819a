// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Paths past the old 260-character limit on Windows. The wide Win32 calls take a path of any
// length in the "\\?\" form (the C runtime behind std::filesystem stops at 260); people read
// and type it without. Header-only, so that the checker uses the same rules as the reader.
// Elsewhere both are the path as it is.

#include <filesystem>

#ifdef _WIN32
#include <string>
#include <string_view>
#include <windows.h>
#endif

namespace pennarow {

#ifdef _WIN32

namespace long_paths {

// Below this length even a folder's path (which leaves room for an 8.3 name) needs no prefix.
inline constexpr std::size_t kShortPathLimit = MAX_PATH - 12;
inline constexpr std::wstring_view kPrefix = L"\\\\?\\";
inline constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";

inline bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() &&
           ::CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                  static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

} // namespace long_paths

// The path as the system's calls should be given it: one of 248 characters or more becomes
// absolute in the "\\?\" (or "\\?\UNC\") form; any other is returned as it is.
inline std::filesystem::path SystemPath(const std::filesystem::path& path) {
    using namespace long_paths;
    const std::wstring& text = path.native();
    if (text.size() < kShortPathLimit || StartsWith(text, kPrefix) ||
        StartsWith(text, L"\\\\.\\"))
        return path;
    // The prefix turns off the system's own tidying ("/" to "\", "." and ".." parts), so the
    // path is made whole first.
    const DWORD needed = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    if (StartsWith(full, L"\\\\"))
        return std::filesystem::path(std::wstring(kUncPrefix) + full.substr(2));
    return std::filesystem::path(std::wstring(kPrefix) + full);
}

// The path without a "\\?\C:" or "\\?\UNC\" prefix, as people read and type it.
inline std::filesystem::path WithoutLongPrefix(const std::filesystem::path& path) {
    using namespace long_paths;
    const std::wstring& text = path.native();
    if (StartsWith(text, kUncPrefix))
        return std::filesystem::path(L"\\\\" + text.substr(kUncPrefix.size()));
    if (StartsWith(text, kPrefix) && text.size() >= kPrefix.size() + 2 &&
        text[kPrefix.size() + 1] == L':')
        return std::filesystem::path(text.substr(kPrefix.size()));
    return path;
}

#else

inline std::filesystem::path SystemPath(const std::filesystem::path& path) {
    return path;
}

inline std::filesystem::path WithoutLongPrefix(const std::filesystem::path& path) {
    return path;
}

#endif

} // namespace pennarow
