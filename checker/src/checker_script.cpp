#include "pennarow/checker_script.h"

namespace pennarow {

std::string ComposeWindowsScript(std::string_view driveText, std::string_view trackFolder,
                                 std::string_view trackFileName) {
    constexpr std::string_view eol = "\r\n";
    std::string text;
    text.append(driveText.substr(0, 2)).append(eol);
    text.append("cd\\").append(eol);
    text.append("cd ").append(trackFolder).append(eol);
    text.append(kCheckerCopyName).append(" ").append(trackFileName).append(eol);
    text.append("del ").append(kCheckerCopyName).append(eol);
    return text;
}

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
                               std::string_view wine) {
    const std::string copy = QuoteForShell(kCheckerCopyName);
    const std::string run = QuoteForShell(std::string("./").append(kCheckerCopyName));
    std::string text;
    text += "cd / || exit\n";
    text += "cd " + QuoteForShell(trackFolder) + " || exit\n";
    text += "exec 3<" + copy + " || exit\n";
    if (!wine.empty())
        text += QuoteForShell(wine) + " ";
    text += run + " " + QuoteForShell(trackFileName) + " 3<&-\n";
    text += "[ " + copy + " -ef /dev/fd/3 ] && rm -f " + copy + "\n";
    return text;
}

} // namespace pennarow
