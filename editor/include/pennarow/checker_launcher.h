// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hand-off of a saved track to the external checker, behind an interface so that the
// window's tests can record it instead of starting the checker.

#include <filesystem>

namespace pennarow {

class CheckerLauncher {
public:
    virtual ~CheckerLauncher() = default;
    // After a save: best effort, reports nothing.
    virtual void launch(const std::filesystem::path& appFolder,
                        const std::filesystem::path& trackFolder,
                        const std::filesystem::path& trackFileName) = 0;
    // Exit's clean-up of the checker's script; ignores every failure.
    virtual void removeScript(const std::filesystem::path& appFolder) = 0;
};

// The real checker: copies it beside the track and starts it through its script.
class SystemCheckerLauncher final : public CheckerLauncher {
public:
    void launch(const std::filesystem::path& appFolder, const std::filesystem::path& trackFolder,
                const std::filesystem::path& trackFileName) override;
    void removeScript(const std::filesystem::path& appFolder) override;
};

} // namespace pennarow
