// SPDX-License-Identifier: GPL-3.0-or-later
// The checker script composed from arbitrary folder and file names. The guard stops exactly
// the names that hold & | < > ^ % or ", in 8-bit and in wide text. For the others, the sh
// script read back word by word as sh reads it has the same lines and the same words as the
// script for plain names, and each name is one word that is quoted from its first character
// to its last and reads back as the name itself; so no name can end a word, a line or a
// command. The batch lines keep their five lines, the names in their places.

#include <pennarow/checker_script.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

void CheckWindowsScript(const std::string& drive, const std::string& folder,
                        const std::string& name) {
    if ((folder + name + drive.substr(0, 2)).find_first_of("\r\n") != std::string::npos)
        return; // no Windows file name holds these
    const std::string script = pennarow::ComposeWindowsScript(drive, folder, name);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = script.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(script.substr(from, at - from));
    Require(from == script.size(), "every line ends in CR LF");
    Require(lines.size() == 5, "five lines");
    Require(lines[0] == drive.substr(0, 2) && lines[1] == "cd\\" && lines[2] == "cd " + folder &&
                lines[3] == "$$AA$$.exe " + name && lines[4] == "del $$AA$$.exe",
            "each name in its place");
}

bool HasListedCharacter(std::u32string_view text) {
    return std::any_of(text.begin(), text.end(), [](char32_t c) {
        return c < 128 &&
               std::string_view("&|<>^%\"").find(static_cast<char>(c)) != std::string_view::npos;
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
    const std::string drive = consumeName();

    for (const std::string* text : {&folder, &name})
        Require(pennarow::HasInterpreterCharacter<char>(*text) ==
                    HasListedCharacter(std::u32string(text->begin(), text->end())),
                "the guard stops exactly the listed characters");
    // Wide names: pairs of bytes, so that characters whose low byte is a listed one occur.
    std::wstring wide;
    std::u32string same;
    for (std::size_t i = 0; i + 1 < name.size(); i += 2) {
        const auto c = static_cast<wchar_t>(static_cast<unsigned char>(name[i]) << 8 |
                                            static_cast<unsigned char>(name[i + 1]));
        wide += c;
        same += static_cast<char32_t>(c);
    }
    Require(pennarow::HasInterpreterCharacter<wchar_t>(wide) == HasListedCharacter(same),
            "the guard stops exactly the listed wide characters");

    if (pennarow::HasInterpreterCharacter<char>(folder) ||
        pennarow::HasInterpreterCharacter<char>(name))
        return 0;
    CheckPosixScript(folder, name, wine);
    CheckWindowsScript(drive, folder, name);
    return 0;
}
