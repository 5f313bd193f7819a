// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows-1252: bytes 0x00 to 0x7F and 0xA0 to 0xFF are the Unicode characters of the same
// value; only 0x80 to 0x9F differ. The five bytes the code page leaves undefined map to the C1
// controls of the same value, so that every byte decodes to a character and back.

#include <array>
#include <cstdint>

namespace pennarow::detail {

inline constexpr std::array<char16_t, 32> kWindows1252High{{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
}};

inline constexpr char16_t DecodeWindows1252Byte(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : char16_t{byte};
}

} // namespace pennarow::detail
