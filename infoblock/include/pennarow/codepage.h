// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Conversion between the 8-bit code page that track files are written in and UTF-16 or UTF-8.
// On Windows this is the system's ANSI code page; elsewhere Windows-1252 stands in for it.

#include <optional>
#include <string>
#include <string_view>

namespace pennarow {

std::u16string DecodeCodePage(std::string_view bytes);

// A character the code page lacks becomes '?'.
std::string EncodeCodePage(std::u16string_view text);

// True when every character of the text has a byte of its own in the code page, so that
// EncodeCodePage changes nothing.
bool CodePageHolds(std::u16string_view text);

// UTF-8 beside UTF-16, for text that comes from or goes to a command line, a terminal or a
// table file. Nullopt when the bytes are not well-formed UTF-8 (overlong forms, surrogates and
// values past U+10FFFF included).
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
// A lone surrogate, which no character stands for, becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Bytes that are not well-formed UTF-8 become U+FFFD each; for showing names the system gives.
std::string ValidUtf8(std::string_view bytes);

std::string DecodeCodePageToUtf8(std::string_view bytes);

// Windows-1252 to UTF-8 on every platform, for text saved in that code page (a table saved by
// a spreadsheet as plain "CSV" on a Windows machine set up for western languages).
std::string DecodeWindows1252ToUtf8(std::string_view bytes);

enum class Utf8Encoding {
    Exact,   // every character has a byte of its own in the code page
    Lossy,   // characters the code page lacks became '?'
    NotUtf8, // the text is not well-formed UTF-8; nothing was encoded
};
struct CodePageBytes {
    Utf8Encoding encoding = Utf8Encoding::NotUtf8;
    std::string bytes;
};
CodePageBytes EncodeCodePageFromUtf8(std::string_view utf8);

} // namespace pennarow
