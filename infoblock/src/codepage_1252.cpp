// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows_1252.h"

#include <pennarow/codepage.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Windows-1252 stands in for the platform's ANSI code page where there is none. Bytes 0x00 to
// 0x7F and 0xA0 to 0xFF are the Unicode characters of the same value; only 0x80 to 0x9F differ.
// The five bytes that code page leaves undefined map to the C1 controls of the same value, so
// that every byte read from a file is written back unchanged.

namespace pennarow {

namespace {

constexpr std::uint8_t kFirstHigh = 0x80;
constexpr std::uint8_t kLastHigh = 0x9F;
constexpr const auto& kHighControls = detail::kWindows1252High;

char16_t DecodeByte(std::uint8_t byte) {
    return detail::DecodeWindows1252Byte(byte);
}

// The byte for a character, or '?' when the code page lacks it.
char EncodeChar(char32_t c) {
    if (c < kFirstHigh || (c > kLastHigh && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return static_cast<char>(kFirstHigh + i);
    }
    return '?';
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::u16string DecodeCodePage(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += DecodeByte(static_cast<std::uint8_t>(byte));
    return text;
}

std::string EncodeCodePage(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one character, so it becomes one '?'.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            bytes += '?';
            ++i;
            continue;
        }
        bytes += EncodeChar(text[i]);
    }
    return bytes;
}

} // namespace pennarow
