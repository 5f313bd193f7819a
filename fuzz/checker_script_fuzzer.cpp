// SPDX-License-Identifier: GPL-3.0-or-later
// The checker script composed from arbitrary folder and file names. The sh script read back
// word by word as sh reads it has the same lines and the same words as the script for plain
// names, and each name is one word that is quoted from its first character to its last and
// reads back as the name itself; so no name can end a word, a line or a command. The batch
// lines, read as the command interpreter reads them (% first, then ^ and quotes; an unescaped
// & | < > ( ) would act), keep their five lines with each name in its place exactly as it is,
// in 8-bit and in wide text.

#include <pennarow/checker_script.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

struct Word {
    std::string text;
    bool bare = false; // holds a character that sh reads unquoted
    bool operator==(const Word&) const = default;
};
using Line = std::vector<Word>;

// Splits a script into lines of words the way sh does for the quoting this script uses:
// '...' is literal up to the next ', a backslash outside quotes takes the next character
// literally, blanks end a word and a newline outside quotes ends the line.
std::vector<Line> ReadScript(std::string_view script) {
    std::vector<Line> lines(1);
    Word word;
    bool inWord = false;
    auto endWord = [&] {
        if (inWord)
            lines.back().push_back(word);
        word = Word{};
        inWord = false;
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '\'') {
            const std::size_t close = script.find('\'', i + 1);
            Require(close != std::string_view::npos, "every quote is closed");
            word.text.append(script.substr(i + 1, close - i - 1));
            inWord = true;
            i = close;
        } else if (c == '\\') {
            Require(i + 1 < script.size() && script[i + 1] != '\n', "no line continuation");
            word.text += script[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            endWord();
        } else if (c == '\n') {
            endWord();
            lines.emplace_back();
        } else {
            word.text += c;
            word.bare = true;
            inWord = true;
        }
    }
    endWord();
    return lines;
}

// Compares a script for real names with the one for plain stand-ins, word by word.
void CheckPosixScript(const std::string& folder, const std::string& name, const std::string& wine) {
    const std::string plainFolder = "F", plainName = "N", plainWine = wine.empty() ? "" : "W";
    // The copy's folder is the program's own choice, the same for both.
    constexpr std::string_view copyFolder = "/run/user/1000/pennarow/.Check.0123456789abcdef";
    const auto real = ReadScript(pennarow::ComposePosixScript(folder, name, copyFolder, wine));
    const auto plain =
        ReadScript(pennarow::ComposePosixScript(plainFolder, plainName, copyFolder, plainWine));
    Require(real.size() == plain.size(), "the same number of lines");
    int seen = 0;
    for (std::size_t l = 0; l < plain.size(); ++l) {
        Require(real[l].size() == plain[l].size(), "the same number of words on each line");
        for (std::size_t w = 0; w < plain[l].size(); ++w) {
            const Word& stand = plain[l][w];
            const Word& word = real[l][w];
            const std::string* input = nullptr;
            if (!stand.bare && stand.text == plainFolder)
                input = &folder;
            else if (!stand.bare && stand.text == plainName)
                input = &name;
            else if (!stand.bare && !plainWine.empty() && stand.text == plainWine)
                input = &wine;
            if (input == nullptr) {
                Require(word == stand, "the words around the names stay the same");
                continue;
            }
            ++seen;
            Require(!word.bare && word.text == *input, "a name is one quoted word, itself");
        }
    }
    Require(seen == (wine.empty() ? 2 : 3), "each name stands once");
}

// One batch line as the interpreter reads it: %% is %, and a lone % would expand a variable;
// then outside double quotes ^ takes the next character as it is and & | < > ( ) would act.
// Nothing when the line would expand or act on anything.
template <class Char>
std::optional<std::basic_string<Char>> ReadBatchLine(const std::basic_string<Char>& line) {
    std::basic_string<Char> expanded;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == Char('%')) {
            if (i + 1 >= line.size() || line[i + 1] != Char('%'))
                return std::nullopt;
            ++i;
        }
        expanded += line[i];
    }
    constexpr std::string_view acting = "&|<>()";
    std::basic_string<Char> read;
    bool quoted = false;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const Char c = expanded[i];
        if (c == Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == Char('^')) {
            if (i + 1 >= expanded.size())
                return std::nullopt;
            read += expanded[++i];
            continue;
        } else if (!quoted && std::any_of(acting.begin(), acting.end(),
                                          [c](char a) { return c == static_cast<Char>(a); })) {
            return std::nullopt;
        }
        read += c;
    }
    if (quoted)
        return std::nullopt;
    return read;
}

template <class Char>
void CheckWindowsScript(const std::basic_string<Char>& folder, const std::basic_string<Char>& copy,
                        const std::basic_string<Char>& name) {
    const auto text = [](std::string_view ascii) {
        return std::basic_string<Char>(ascii.begin(), ascii.end());
    };
    const std::basic_string<Char> script = pennarow::ComposeWindowsScript<Char>(folder, copy, name);
    const std::basic_string<Char> eol = text("\r\n");
    std::vector<std::basic_string<Char>> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = script.find(eol, from)) != std::basic_string<Char>::npos;
         from = at + 2)
        lines.push_back(script.substr(from, at - from));
    Require(from == script.size(), "every line ends in CR LF");
    Require(lines.size() == 5, "five lines");
    const auto read = [&](std::size_t line) {
        return ReadBatchLine<Char>(lines[line]).value_or(text("(acts)"));
    };
    const std::basic_string<Char> quotedCopy = text("\"") + copy + text("\"");
    Require(lines[0] == folder.substr(0, 2) && lines[1] == text("cd\\"), "the drive and the root");
    Require(read(2) == text("cd \"") + folder + text("\""), "the folder, quoted, as it is");
    Require(read(3) == text("if not errorlevel 1 ") + quotedCopy + text(" ") + name,
            "the copy and the name exactly as they are");
    Require(read(4) == text("del ") + quotedCopy, "the copy deleted");
}

// Windows names never hold these.
template <class Char> bool WindowsName(const std::basic_string<Char>& text) {
    return std::none_of(text.begin(), text.end(), [](Char c) {
        return c == Char('"') || c == Char('\r') || c == Char('\n');
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    // File names never hold a NUL byte.
    auto consumeName = [&] {
        std::string text = provider.ConsumeRandomLengthString(size);
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        return text;
    };
    const std::string folder = consumeName();
    const std::string name = consumeName();
    const std::string wine = consumeName();
    const std::string user = consumeName();

    CheckPosixScript(folder, name, wine);

    const std::string windowsFolder = "C:\\" + folder;
    const std::string copy = "C:\\Users\\" + user + "\\$$AA$$.exe";
    if (WindowsName(windowsFolder) && WindowsName(copy) && WindowsName(name))
        CheckWindowsScript(windowsFolder, copy, name);
    // Wide names: pairs of bytes, so that characters whose low byte is a special one occur.
    std::wstring wide;
    for (std::size_t i = 0; i + 1 < name.size(); i += 2)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(name[i]) << 8 |
                                     static_cast<unsigned char>(name[i + 1]));
    if (WindowsName(wide))
        CheckWindowsScript<wchar_t>(L"C:\\Tracks", L"C:\\Copy\\$$AA$$.exe", wide);
    return 0;
}
