// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows_1252.h"

#include <pennarow/codepage.h>

namespace pennarow {

bool CodePageHolds(std::u16string_view text) {
    return DecodeCodePage(EncodeCodePage(text)) == text;
}

std::string DecodeWindows1252ToUtf8(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += detail::DecodeWindows1252Byte(static_cast<std::uint8_t>(byte));
    return Utf16ToUtf8(text);
}

} // namespace pennarow
