// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/checker.h>
#include <pennarow/checker_launcher.h>

namespace pennarow {

QString SystemCheckerLauncher::launch(const std::filesystem::path& appFolder,
                                      const std::filesystem::path& trackFolder,
                                      const std::filesystem::path& trackFileName) {
    // The launch reports nothing yet, so the status line names the saved file alone.
    LaunchChecker(appFolder, trackFolder, trackFileName);
    return {};
}

void SystemCheckerLauncher::removeScript(const std::filesystem::path& appFolder) {
    RemoveCheckerScript(appFolder);
}

} // namespace pennarow
