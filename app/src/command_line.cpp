// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <pennarow/version.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace pennarow {

namespace {

using NativeView = std::basic_string_view<NativeArgument::value_type>;

// An ASCII text as a native argument, to compare with.
NativeArgument Native(std::string_view ascii) {
    return NativeArgument(ascii.begin(), ascii.end());
}

bool StartsWith(NativeView text, std::string_view ascii) {
    return text.size() >= ascii.size() && text.substr(0, ascii.size()) == Native(ascii);
}

// The options QApplication takes out of the command line itself. Those in the first list
// take a value, as the next argument or after "=".
constexpr std::array kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "geometry",
    "title", "icon", "name", "visual", "ncols", "cmap", "qmljsdebugger",
};
constexpr std::array kQtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

enum class QtOption { None, Flag, WithValue, WithValueInside };

// Qt takes its options with one dash or two.
QtOption QtOptionOf(NativeView argument) {
    if (!StartsWith(argument, "-"))
        return QtOption::None;
    argument.remove_prefix(StartsWith(argument, "--") ? 2 : 1);
    const std::size_t equals = argument.find(static_cast<NativeArgument::value_type>('='));
    const NativeView name = argument.substr(0, equals);
    const auto named = [name](const char* option) { return name == Native(option); };
    if (std::any_of(kQtOptionsWithValue.begin(), kQtOptionsWithValue.end(), named))
        return equals == NativeView::npos ? QtOption::WithValue : QtOption::WithValueInside;
    if (equals == NativeView::npos && std::any_of(kQtFlags.begin(), kQtFlags.end(), named))
        return QtOption::Flag;
    return QtOption::None;
}

// An argument for an error line: its ASCII characters, others as "?".
std::string Shown(NativeView argument) {
    std::string text;
    for (const auto c : argument)
        text += c > 0x1F && c < 0x7F ? static_cast<char>(c) : '?';
    return text;
}

CommandLine Error(std::string text, int status) {
    CommandLine line;
    line.action = StartAction::Error;
    line.error = "pennarow: " + std::move(text) + "; see pennarow --help";
    line.exitStatus = status;
    return line;
}

} // namespace

CommandLine ParseCommandLine(std::span<const NativeArgument> arguments) {
    CommandLine line;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const NativeView argument = arguments[i];
        if (onlyPaths || !StartsWith(argument, "-") || argument.size() == 1) {
            line.paths.emplace_back(arguments[i]);
            continue;
        }
        if (argument == Native("--")) {
            onlyPaths = true;
        } else if (argument == Native("-h") || argument == Native("--help") ||
                   argument == Native("--help-all")) {
            // Help wins over whatever else the line holds, as it does in most programs.
            line.action = StartAction::Help;
            return line;
        } else if (argument == Native("-v") || argument == Native("--version")) {
            line.action = StartAction::Version;
            return line;
        } else if (argument == Native("--last")) {
            line.last = true;
        } else if (argument == Native("--table")) {
            line.table = true;
        } else {
            switch (QtOptionOf(argument)) {
            case QtOption::WithValue:
                if (i + 1 == arguments.size())
                    return Error("the option " + Shown(argument) + " needs a value", 1);
                ++i;
                break;
            case QtOption::Flag:
            case QtOption::WithValueInside:
                break;
            case QtOption::None:
                return Error("unknown option " + Shown(argument), 1);
            }
        }
    }
    // Counted once the whole line is read, so that a --help after the paths still helps. Of
    // several files or folders the window opens the first; the table shows one folder.
    if (line.table && line.paths.size() > 1)
        return Error("give one folder at most with --table", 2);
    return line;
}

std::string HelpText() {
    return "Usage: pennarow [options] [FILE|FOLDER]...\n"
           "       pennarow --table [FOLDER]\n"
           "Edits the info block of ZQ3 track files.\n"
           "\n"
           "Options:\n"
           "  -h, --help     Show this help and exit.\n"
           "  -v, --version  Show the version and exit.\n"
           "  --last         Without FILE or FOLDER: open on the folder and the track shown\n"
           "                 when the program last ended (the desktop entry and the Start\n"
           "                 menu start it so).\n"
           "  --table        Open every track of FOLDER as one table, to sort, filter and\n"
           "                 edit many at a time; without a FOLDER, asks for one.\n"
           "\n"
           "Arguments:\n"
           "  FILE|FOLDER    A track file to open, or a folder to open the lists on. Of\n"
           "                 several (as \"Open with\" on several tracks gives them), the\n"
           "                 first is opened; its folder's others are in the file list.\n"
           "\n"
           "Qt's options apply as well, such as -platform NAME and -style NAME.\n";
}

std::string VersionText() {
    return std::string("Pennarow ") + kVersion + "\n";
}

} // namespace pennarow
