// SPDX-License-Identifier: GPL-3.0-or-later
#include "pennarow/checker_location.h"

#include <pennarow/paths.h>

namespace pennarow {
namespace {

// Builds the candidate folder lists and the command search path from plain strings, without
// touching the file system; a null or empty environment value fails the same leading-slash test as
// a relative one.
bool Absolute(const char* value) {
    return value != nullptr && value[0] == '/';
}

std::string Join(std::string_view folder, std::string_view name) {
    return JoinFolderAndName(std::string(folder), std::string(name), PathStyle::Posix);
}

} // namespace

std::vector<std::string> CheckerFolders(std::string_view appFolder, const char* dataHome,
                                        const char* home) {
    // This first entry keeps the list from ever being empty, which FindChecker needs for its
    // folders.back().
    std::vector<std::string> folders = {std::string(appFolder)};
    if (Absolute(dataHome))
        folders.push_back(Join(dataHome, "pennarow"));
    else if (Absolute(home))
        folders.push_back(Join(Join(home, ".local/share"), "pennarow"));
    return folders;
}

std::vector<std::string> WorkFolders(std::string_view checkerFolder, const char* runtimeDir) {
    std::vector<std::string> folders = {std::string(checkerFolder)};
    if (Absolute(runtimeDir))
        folders.push_back(Join(runtimeDir, "pennarow"));
    return folders;
}

std::string CleanPath(const char* path) {
    std::string clean;
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        // Advancing before the entry is judged lets the continue below skip it without looping
        // forever.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (entry.empty() || entry.front() != '/')
            continue;
        // The separator goes only between kept entries, so "/bin::.:/usr/bin" becomes
        // "/bin:/usr/bin" with no empty entry left in it.
        if (!clean.empty())
            clean += ':';
        clean += entry;
    }
    return clean.empty() ? std::string("/usr/bin:/bin") : clean;
}

} // namespace pennarow
