// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/checker.h>
#include <pennarow/checker_launcher.h>

namespace pennarow {

void SystemCheckerLauncher::launch(const std::filesystem::path& appFolder,
                                   const std::filesystem::path& trackFolder,
                                   const std::filesystem::path& trackFileName) {
    LaunchChecker(appFolder, trackFolder, trackFileName);
}

void SystemCheckerLauncher::removeScript(const std::filesystem::path& appFolder) {
    RemoveCheckerScript(appFolder);
}

} // namespace pennarow
