// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files that `show`, `set` and `import` work on for the paths they are given: a file as
// named, and the *.dat files of a folder as WalkTrackFolder lists them.

#include <pennarow/folder_walk.h>

#include <string>
#include <vector>

namespace pennarow::cli {

// Calls back for each file as it is found; holds the names of one folder at a time (and of
// the folders above it), never the whole tree's.
void WalkTracks(const std::vector<std::string>& arguments, bool recursive,
                const WalkCallbacks& callbacks);

} // namespace pennarow::cli
