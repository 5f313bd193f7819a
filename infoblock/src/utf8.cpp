// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/codepage.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pennarow {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The character that starts at `i`, moving `i` past it; nullopt (with `i` one byte on) for a
// byte that does not start a well-formed sequence.
std::optional<char32_t> NextCharacter(std::string_view utf8, std::size_t& i) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        ++i;
        return std::nullopt;
    }
    if (utf8.size() - i < length) {
        ++i;
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<std::uint8_t>(utf8[i + k]);
        if (!IsContinuation(byte)) {
            ++i;
            return std::nullopt;
        }
        c = (c << 6) | (byte & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += length;
    return c;
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsAscii(std::string_view bytes) {
    for (const char b : bytes) {
        if (static_cast<std::uint8_t>(b) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    std::u16string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> c = NextCharacter(utf8, i);
        if (!c)
            return std::nullopt;
        if (*c < 0x10000) {
            text += static_cast<char16_t>(*c);
        } else {
            text += static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
        }
    }
    return text;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(kReplacement, out);
        } else {
            AppendUtf8(unit, out);
        }
    }
    return out;
}

std::string ValidUtf8(std::string_view bytes) {
    if (IsAscii(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        if (NextCharacter(bytes, i))
            out.append(bytes.substr(start, i - start));
        else
            AppendUtf8(kReplacement, out);
    }
    return out;
}

std::string DecodeCodePageToUtf8(std::string_view bytes) {
    // Every code page a track can be in keeps ASCII as it is; most values are ASCII.
    if (IsAscii(bytes))
        return std::string(bytes);
    return Utf16ToUtf8(DecodeCodePage(bytes));
}

CodePageBytes EncodeCodePageFromUtf8(std::string_view utf8) {
    CodePageBytes result;
    if (IsAscii(utf8)) {
        result.encoding = Utf8Encoding::Exact;
        result.bytes = std::string(utf8);
        return result;
    }
    const std::optional<std::u16string> text = Utf8ToUtf16(utf8);
    if (!text)
        return result;
    result.bytes = EncodeCodePage(*text);
    result.encoding =
        DecodeCodePage(result.bytes) == *text ? Utf8Encoding::Exact : Utf8Encoding::Lossy;
    return result;
}

} // namespace pennarow
