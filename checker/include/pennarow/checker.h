// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hands a saved track file to the external checker: copies Check.exe beside the track as
// $$AA$$.exe, writes Check2.bat into the program's folder and starts it without waiting.

#include <filesystem>
#include <string>

namespace pennarow {

// Best effort: every step runs whether or not the ones before it succeeded, and nothing is
// reported. Does nothing at all when the folder or the name holds a character that means
// something to the command interpreter. On Windows the script makes the track folder's drive
// current first.
void LaunchChecker(const std::filesystem::path& appFolder, const std::filesystem::path& trackFolder,
                   const std::filesystem::path& trackFileName);

// Exit's clean-up: deletes Check2.bat from the program's folder, ignoring every failure.
void RemoveCheckerScript(const std::filesystem::path& appFolder);

} // namespace pennarow
