// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// pennarow's command line, read before Qt starts, so that --help, --version and a mistake
// need no display. Qt's own options (-platform NAME, -style NAME, ...) are passed over here
// and left to QApplication. No Qt.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace pennarow {

// One argument as the system gives it: bytes on Linux, UTF-16 on Windows.
using NativeArgument = std::filesystem::path::string_type;

enum class StartAction {
    Run,     // open the window
    Help,    // print HelpText() and end with status 0
    Version, // print VersionText() and end with status 0
    Error,   // print `error` to the standard error and end with `exitStatus`
};

struct CommandLine {
    StartAction action = StartAction::Run;
    std::vector<std::filesystem::path> paths; // as given; the window opens the first
    bool last = false;                        // --last: without a path, the last run's place
    bool table = false;                       // --table: the folder's tracks as one table
    std::string error;                        // for Error: one line, UTF-8
    int exitStatus = 0;
};

// `arguments` without the program's name. After "--" every argument is a path.
CommandLine ParseCommandLine(std::span<const NativeArgument> arguments);

// UTF-8 texts, each ending in a line break.
std::string HelpText();
std::string VersionText();

// The program's arguments without its name: argv's bytes on Linux, the wide command line on
// Windows (argv there holds the ANSI code page's approximation).
std::vector<NativeArgument> ProgramArguments(int argc, char** argv);

// Prints `text` (UTF-8) on the standard output; on Windows, where a window program started
// from a shortcut has no console and no redirected output, shows it in a message box instead.
void PrintInformation(const std::string& text);
// Prints `text` on the standard error; the same message box on Windows without one.
void PrintError(const std::string& text);

} // namespace pennarow
