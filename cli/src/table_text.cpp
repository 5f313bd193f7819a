// SPDX-License-Identifier: GPL-3.0-or-later
#include "table_text.h"

#include <pennarow/codepage.h>

#include <algorithm>
#include <cstdint>

namespace pennarow::cli {

namespace {

// Turns the raw bytes of a table file into UTF-8 text, or into an error message with no text. The
// byte order mark is looked at first; then the encoding the caller named picks the branch. UTF-16
// and Windows-1252 are converted only when named, and other input has to be well-formed UTF-8.
// When it is not, the helpers find the first bad line and judge whether Windows-1252 is possible,
// which decides what the message suggests.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr std::string_view kSaveAs = "save it as \"CSV UTF-8\" (or JSON)";

// The bytes Windows-1252 leaves undefined; text holding them was not saved in it.
bool Windows1252Lacks(std::uint8_t byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// The line of the first byte that is not part of well-formed UTF-8, or 0 when all are.
std::size_t FirstBadUtf8Line(std::string_view text) {
    // The whole text is tried first, so a good table is never split into lines.
    if (Utf8ToUtf16(text))
        return 0;
    // Line by line, to name the first bad one.
    std::size_t line = 1;
    for (std::size_t start = 0; start <= text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!Utf8ToUtf16(text.substr(start, end - start)))
            return line;
        start = end + 1;
    }
    // Must not be 0, which the caller takes as success.
    return 1;
}

std::optional<std::string> FromUtf16(std::string_view bytes, bool little) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto b = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        // Bytes 41 00 give 0x0041 when little, 0x4100 otherwise; the unsigned casts keep high
        // bytes from sign-extending.
        text[i] = static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
    }
    return Utf16ToUtf8(text);
}

TableText Failed(std::string error) {
    return TableText{{}, std::move(error)};
}

} // namespace

TableText DecodeTableText(std::string_view bytes, std::optional<TableEncoding> given) {
    const bool little = bytes.substr(0, 2) == kUtf16LittleMark;
    const bool utf16 = little || bytes.substr(0, 2) == kUtf16BigMark;
    if (given == TableEncoding::Utf16) {
        if (!utf16)
            return Failed("it does not start with the byte order mark of UTF-16 text");
        std::optional<std::string> text = FromUtf16(bytes.substr(2), little);
        if (!text)
            return Failed("its UTF-16 text ends in half a character");
        return TableText{std::move(*text), {}};
    }
    // FF and FE are both characters in Windows-1252, so naming that encoding lets such a start
    // through.
    if (utf16 && given != TableEncoding::Windows1252)
        return Failed("it is saved as UTF-16 text (a spreadsheet's \"Unicode text\"); " +
                      std::string(kSaveAs) + ", or give --encoding utf-16 to read it as it is");
    if (given == TableEncoding::Windows1252) {
        if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark)
            return Failed("it starts with the byte order mark of UTF-8 text, so it is not in code "
                          "page 1252; leave out --encoding");
        return TableText{DecodeWindows1252ToUtf8(bytes), {}};
    }

    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        bytes.remove_prefix(kUtf8Mark.size());
    const std::size_t bad = FirstBadUtf8Line(bytes);
    if (bad == 0)
        return TableText{std::string(bytes), {}};
    const std::string where = "line " + std::to_string(bad) + " is not UTF-8 text";
    // One undefined byte anywhere, not just on the bad line, drops the cp1252 suggestion.
    if (std::any_of(bytes.begin(), bytes.end(),
                    [](char c) { return Windows1252Lacks(static_cast<std::uint8_t>(c)); }))
        return Failed(where + "; " + std::string(kSaveAs));
    return Failed(where +
                  ": the table looks saved in the Windows code page 1252 (a "
                  "spreadsheet's plain \"CSV\"); " +
                  std::string(kSaveAs) + ", or give --encoding cp1252 to read it as it is");
}

} // namespace pennarow::cli
