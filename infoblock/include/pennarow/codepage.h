#pragma once

// Conversion between the 8-bit code page that track files are written in and UTF-16.
// On Windows this is the system's ANSI code page; elsewhere Windows-1252 stands in for it.

#include <string>
#include <string_view>

namespace pennarow {

std::u16string DecodeCodePage(std::string_view bytes);

// A character the code page lacks becomes '?'.
std::string EncodeCodePage(std::u16string_view text);

// True when every character of the text has a byte of its own in the code page, so that
// EncodeCodePage changes nothing.
bool CodePageHolds(std::u16string_view text);

} // namespace pennarow
