// SPDX-License-Identifier: GPL-3.0-or-later
#include "track_walk.h"

#include "platform.h"

namespace pennarow::cli {

namespace fs = std::filesystem;

void WalkTracks(const std::vector<std::string>& arguments, bool recursive,
                const WalkCallbacks& callbacks) {
    for (const std::string& argument : arguments) {
        const fs::path path = PathFromText(argument);
        std::error_code error;
        // A folder named on the command line is walked even through a link: the user chose it.
        if (fs::is_directory(path, error))
            WalkTrackFolder(path, recursive, callbacks);
        else
            callbacks.file(path);
    }
}

} // namespace pennarow::cli
