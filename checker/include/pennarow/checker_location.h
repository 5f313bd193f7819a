// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the checker is looked for on Linux, and where each save's copy of it and its script go.
// Pure functions of the program's folder and the environment's values, so that the order can
// be tested on any machine. A value that is unset, empty or not an absolute path is passed over,
// as the XDG base directory rules ask.

#include <string>
#include <string_view>
#include <vector>

namespace pennarow {

// The folders that may hold Check.exe, in the order they are tried: the program's own folder (a
// build tree, a portable folder), then $XDG_DATA_HOME/pennarow, or ~/.local/share/pennarow
// without it.
std::vector<std::string> CheckerFolders(std::string_view appFolder, const char* dataHome,
                                        const char* home);

// The folders for the script and the copy, in the order they are tried: beside the checker,
// then $XDG_RUNTIME_DIR/pennarow. Only one that no other user can change is used.
std::vector<std::string> WorkFolders(std::string_view checkerFolder, const char* runtimeDir);

// The PATH the script, the checker and wine get: the absolute entries of the user's PATH in their
// order. Empty, "." and other relative entries would find commands in the current folder, which
// is the track's; with none left it is /usr/bin:/bin.
std::string CleanPath(const char* path);

} // namespace pennarow
