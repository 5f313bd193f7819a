// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/codepage.h>

namespace pennarow {

bool CodePageHolds(std::u16string_view text) {
    return DecodeCodePage(EncodeCodePage(text)) == text;
}

} // namespace pennarow
