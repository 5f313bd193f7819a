// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/checker.h>
#include <pennarow/checker_launcher.h>

namespace pennarow {

// Passes the window's checker calls straight on to free functions and keeps no state here: startUp
// runs when the window loads, launch after a track is written, returning the outcome as text, and
// removeScript on closing.
QString SystemCheckerLauncher::launch(const std::filesystem::path& appFolder,
                                      const std::filesystem::path& trackFolder,
                                      const std::filesystem::path& trackFileName) {
    return QString::fromStdString(LaunchText(LaunchChecker(appFolder, trackFolder, trackFileName)));
}

void SystemCheckerLauncher::removeScript(const std::filesystem::path& appFolder) {
    RemoveCheckerScript(appFolder);
}

void SystemCheckerLauncher::startUp(const std::filesystem::path& appFolder) {
    RemoveStaleCheckerFolders(appFolder);
}

} // namespace pennarow
