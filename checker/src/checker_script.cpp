// SPDX-License-Identifier: GPL-3.0-or-later
#include "pennarow/checker_script.h"

namespace pennarow {

// Builds the text of a shell script that enters the track's folder, runs the checker's copy there,
// through wine if given, then removes the copy and its folder. Each name is single-quoted on its
// way in, so the shell expands nothing in it.
std::string QuoteForShell(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string ComposePosixScript(std::string_view trackFolder, std::string_view trackFileName,
                               std::string_view copyFolder, std::string_view wine) {
    const std::string folder = QuoteForShell(copyFolder);
    const std::string copy =
        QuoteForShell(std::string(copyFolder).append("/").append(kCheckerCopyName));
    std::string text;
    text += "cd / &&\n";
    // A failure anywhere in the && chain skips only the run; both removals still follow.
    text += "cd " + QuoteForShell(trackFolder) + " && [ . -ef /dev/fd/5 ] && [ " + copy +
            " -ef /dev/fd/4 ] &&\n";
    if (!wine.empty())
        text += QuoteForShell(wine) + " ";
    text += copy + " " + QuoteForShell(trackFileName) + " 3<&- 4<&- 5<&-\n";
    text += "/bin/rm -f " + copy + "\n";
    text += "/bin/rmdir " + folder + "\n";
    return text;
}

} // namespace pennarow
