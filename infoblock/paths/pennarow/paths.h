// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Joining a folder and a file name, and a folder without its trailing separator, by the
// rules of the platform's file lists. Both styles are available everywhere so that each
// can be tested on any machine.

#include <string>

namespace pennarow {

enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kNativeStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativeStyle = PathStyle::Posix;
#endif

template <class Char> constexpr Char Separator(PathStyle style) {
    return style == PathStyle::Windows ? Char('\\') : Char('/');
}

// A root folder (a drive root such as "C:\", of exactly three characters ending in "\", or "/")
// already ends in its separator and is joined to the name directly; any other folder gets one
// separator between.
template <class Char>
std::basic_string<Char> JoinFolderAndName(const std::basic_string<Char>& folder,
                                          const std::basic_string<Char>& name,
                                          PathStyle style = kNativeStyle) {
    const bool isRoot = folder.size() == (style == PathStyle::Windows ? 3u : 1u) &&
                        folder.back() == Separator<Char>(style);
    if (isRoot)
        return folder + name;
    return folder + Separator<Char>(style) + name;
}

// A Windows drive root "C:\" becomes "C:". The Posix root "/" stays "/", since an empty folder
// would name the current one.
template <class Char>
std::basic_string<Char> FolderWithoutSeparator(std::basic_string<Char> folder,
                                               PathStyle style = kNativeStyle) {
    if (folder.empty() || folder.back() != Separator<Char>(style))
        return folder;
    if (style == PathStyle::Posix && folder.size() == 1)
        return folder;
    folder.pop_back();
    return folder;
}

} // namespace pennarow
