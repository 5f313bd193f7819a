// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of Check2.bat, the script that runs the checker copy beside a saved track, in both
// styles: the five batch lines for the Windows command interpreter and a POSIX sh script with
// the same steps. Pure functions, so that both can be tested on any machine.

#include <algorithm>
#include <string>
#include <string_view>

namespace pennarow {

inline constexpr std::string_view kCheckerName = "Check.exe";
inline constexpr std::string_view kCheckerCopyName = "$$AA$$.exe";
inline constexpr std::string_view kScriptName = "Check2.bat";

// True when the text holds a character that means something to the command interpreter
// (& | < > ^ % "); for such a folder or file name the checker is not launched at all.
template <class Char> bool HasInterpreterCharacter(std::basic_string_view<Char> text) {
    constexpr std::string_view special = "&|<>^%\"";
    return std::any_of(text.begin(), text.end(), [&](Char c) {
        return std::any_of(special.begin(), special.end(),
                           [c](char s) { return c == static_cast<Char>(s); });
    });
}

// The five batch lines, each ended by CR LF: make the drive current, go to its root, go to the
// track's folder, run the copy on the bare file name (unquoted) and delete the copy. The drive
// is the first two characters of driveText. All texts are 8-bit bytes.
std::string ComposeWindowsScript(std::string_view driveText, std::string_view trackFolder,
                                 std::string_view trackFileName);

// The text as one single-quoted sh word: each ' is written as '\'' so that nothing in it is
// expanded or split.
std::string QuoteForShell(std::string_view text);

// The same steps for /bin/sh, one per line, for a copy of the checker kept in a folder of its
// own (copyFolder, an absolute path) rather than beside the track. Every name is single-quoted
// and the file name is one argument. sh gets the copy on descriptor 4 and the track folder on
// descriptor 5, both opened by the program: after its cd the checker runs only when the script
// stands in that very folder and the copy's name still denotes that very file, and the checker
// gets neither descriptor. The copy and its folder are removed whether it ran or not.
// No command is looked up on the PATH: the shell's own built-ins, rm and rmdir from /bin, and
// wine, when not empty, is the absolute path of the program that runs a Windows checker.
std::string ComposePosixScript(std::string_view trackFolder, std::string_view trackFileName,
                               std::string_view copyFolder, std::string_view wine = {});

} // namespace pennarow
