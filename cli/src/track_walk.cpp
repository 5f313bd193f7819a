// SPDX-License-Identifier: GPL-3.0-or-later
#include "track_walk.h"

#include "platform.h"

namespace pennarow::cli {

// Converts every argument to a path, in the order given, before WalkNamedPaths gets the whole list
// and the callbacks, so no callback runs during conversion.
void WalkTracks(const std::vector<std::string>& arguments, bool recursive,
                const WalkCallbacks& callbacks) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(arguments.size());
    for (const std::string& argument : arguments)
        paths.push_back(PathFromText(argument));
    WalkNamedPaths(paths, recursive, callbacks);
}

} // namespace pennarow::cli
