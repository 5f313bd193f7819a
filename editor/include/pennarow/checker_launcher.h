// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hand-off of a saved track to the external checker, behind an interface so that the
// window's tests can record it instead of starting the checker.

#include <QString>

#include <filesystem>

namespace pennarow {

class CheckerLauncher {
public:
    virtual ~CheckerLauncher() = default;
    // After a save: best effort. Gives what the window's status line says of the checker after
    // the file's name ("Check.exe started", or why it did not start); empty to say nothing.
    virtual QString launch(const std::filesystem::path& appFolder,
                           const std::filesystem::path& trackFolder,
                           const std::filesystem::path& trackFileName) = 0;
    // Exit's clean-up of the checker's script; ignores every failure.
    virtual void removeScript(const std::filesystem::path& appFolder) = 0;
    // At start, once the program's folder is known: tidies up after earlier runs.
    virtual void startUp(const std::filesystem::path& appFolder) { static_cast<void>(appFolder); }
};

// The real checker: copies it into a private folder and starts it through its script.
class SystemCheckerLauncher final : public CheckerLauncher {
public:
    QString launch(const std::filesystem::path& appFolder, const std::filesystem::path& trackFolder,
                   const std::filesystem::path& trackFileName) override;
    void removeScript(const std::filesystem::path& appFolder) override;
    void startUp(const std::filesystem::path& appFolder) override;
};

} // namespace pennarow
