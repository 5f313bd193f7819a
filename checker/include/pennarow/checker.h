// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hands a saved track file to the external checker: copies Check.exe into a private folder of
// this user's as $$AA$$.exe, writes Check2.bat and starts it without waiting; the checker runs
// with the track's folder as its current folder and the track's bare name as its argument text.

#include <filesystem>
#include <string>
#include <system_error>

namespace pennarow {

// Whether the checker was started, and if not, why.
enum class LaunchOutcome {
    Started,
    NoChecker,           // no Check.exe where it is looked for
    CheckerRefused,      // a Check.exe that is not run (path says which, reason why)
    NoWorkFolder,        // no folder that only this user can change for the copy and the script
    NameNotGiven,        // the script cannot name the track's folder or file
    TrackFolderUnusable, // the track's folder cannot be opened
    CopyFailed,          // the copy could not be made (error says why)
    ScriptFailed,        // Check2.bat could not be written
    StartFailed,         // the script could not be started
};

// Why a Check.exe is not run.
enum class RefusalReason {
    None,
    NotAFile,        // a folder, a device
    Unreadable,      // this user may not read it
    TooBig,          // larger than any checker
    NotExecutable,   // a native program its owner has not made executable
    OthersCanWrite,  // another user may change the file itself
    OthersOwnIt,     // the file belongs to another user
    OthersCanChange, // a folder on the way to it can be changed by another user
};

struct LaunchResult {
    LaunchOutcome outcome = LaunchOutcome::Started;
    std::filesystem::path path; // the Check.exe, folder or name the outcome is about
    RefusalReason refusal = RefusalReason::None;
    std::error_code error; // the system's reason, where there is one
};

// Each step that fails stops the launch and says so; what this save made is removed again.
// On Windows the script makes the track folder's drive current first.
LaunchResult LaunchChecker(const std::filesystem::path& appFolder,
                           const std::filesystem::path& trackFolder,
                           const std::filesystem::path& trackFileName);

// The outcome as one line for the user, in UTF-8: "Check.exe started", or why it was not.
std::string LaunchText(const LaunchResult& result);

// Exit's clean-up: deletes Check2.bat, ignoring every failure; a script that still runs keeps it.
void RemoveCheckerScript(const std::filesystem::path& appFolder);

// At start: removes what saves of this user left behind more than a day ago (a program killed
// while saving), from the private folders the copies go to.
void RemoveStaleCheckerFolders(const std::filesystem::path& appFolder);

} // namespace pennarow
