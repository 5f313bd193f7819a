// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of Check2.bat, the script that runs the checker copy on a saved track, in both
// styles: the five batch lines for the Windows command interpreter and a POSIX sh script with
// the same steps. Pure functions, so that both can be tested on any machine.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace pennarow {

inline constexpr std::string_view kCheckerName = "Check.exe";
inline constexpr std::string_view kCheckerCopyName = "$$AA$$.exe";
inline constexpr std::string_view kScriptName = "Check2.bat";

// A name for a batch line outside quotes: a caret before each character the command
// interpreter would act on (& ^ ( ) < > |) and each % doubled, so that the interpreter passes
// the name on exactly as it is. Blanks, ; , = ! and ' need nothing: the interpreter is started
// without delayed expansion, and a program's arguments are passed on as they stand.
template <class Char> std::basic_string<Char> EscapeForBatch(std::basic_string_view<Char> text) {
    constexpr std::string_view caret = "&^()<>|";
    std::basic_string<Char> escaped;
    for (Char c : text) {
        if (c == Char('%'))
            escaped += Char('%');
        else if (std::any_of(caret.begin(), caret.end(),
                             [c](char special) { return c == static_cast<Char>(special); }))
            escaped += Char('^');
        escaped += c;
    }
    return escaped;
}

// A name in double quotes for a batch line: inside them only % still means something.
template <class Char> std::basic_string<Char> QuoteForBatch(std::basic_string_view<Char> text) {
    std::basic_string<Char> quoted(1, Char('"'));
    for (Char c : text) {
        if (c == Char('%'))
            quoted += Char('%');
        quoted += c;
    }
    quoted += Char('"');
    return quoted;
}

// The five batch lines, each ended by CR LF: make the folder's drive current, go to its root,
// go to the folder, run the copy on the bare file name unless changing the drive or the folder
// failed (both set ERRORLEVEL, which nothing before them has set), and delete the copy. The
// copy is named by its full path; the file name follows it unquoted, so the checker's argument
// text is the name exactly as it is.
template <class Char>
std::basic_string<Char> ComposeWindowsScript(std::basic_string_view<Char> trackFolder,
                                             std::basic_string_view<Char> copy,
                                             std::basic_string_view<Char> trackFileName) {
    const auto text = [](std::string_view ascii) {
        return std::basic_string<Char>(ascii.begin(), ascii.end());
    };
    const std::basic_string<Char> eol = text("\r\n");
    std::basic_string<Char> script;
    script.append(trackFolder.substr(0, 2)).append(eol);
    script.append(text("cd\\")).append(eol);
    script.append(text("cd ")).append(QuoteForBatch(trackFolder)).append(eol);
    script.append(text("if not errorlevel 1 ")).append(QuoteForBatch(copy)).append(text(" "));
    script.append(EscapeForBatch(trackFileName));
    script.append(eol);
    script.append(text("del ")).append(QuoteForBatch(copy)).append(eol);
    return script;
}

// A path the command interpreter can be given: each of its parts that `spellable` turns down
// is replaced by the same part of shortPath, its 8.3 name (which is made of the letters of the
// console code page). Nothing when such a part has no short name of its own: a volume that
// keeps no 8.3 names gives the long name back.
template <class Char, class Spellable>
std::optional<std::basic_string<Char>> SpellablePath(std::basic_string_view<Char> path,
                                                     std::basic_string_view<Char> shortPath,
                                                     Spellable spellable) {
    std::basic_string<Char> result;
    std::basic_string_view<Char> longRest = path;
    std::basic_string_view<Char> shortRest = shortPath;
    for (;;) {
        const size_t longEnd = longRest.find(Char('\\'));
        const size_t shortEnd = shortRest.find(Char('\\'));
        const std::basic_string_view<Char> longPart = longRest.substr(0, longEnd);
        const std::basic_string_view<Char> shortPart = shortRest.substr(0, shortEnd);
        if (spellable(longPart))
            result.append(longPart);
        else if (shortPart != longPart && spellable(shortPart))
            result.append(shortPart);
        else
            return std::nullopt;
        if ((longEnd == std::basic_string_view<Char>::npos) !=
            (shortEnd == std::basic_string_view<Char>::npos))
            return std::nullopt; // not the same number of parts
        if (longEnd == std::basic_string_view<Char>::npos)
            return result;
        result += Char('\\');
        longRest.remove_prefix(longEnd + 1);
        shortRest.remove_prefix(shortEnd + 1);
    }
}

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
