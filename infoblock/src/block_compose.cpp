// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/info_block.h>

#include <string>
#include <string_view>

namespace pennarow {

std::string ComposeBlock(const TrackInfo& info) {
    std::size_t size = kFixedCharacters;
    for (const FieldDef& def : kFields)
        size += (info.*def.member).size() + kNoneEntered.size();

    std::string block;
    block.reserve(size);
    block += "#ZQ3INFO";
    for (const FieldDef& def : kFields) {
        if (def.field == Field::Author) {
            block += "|Created|";
            block += kCreatedText;
        }
        block += '|';
        block += def.key;
        block += '|';
        const std::string& value = info.*def.member;
        // An empty lap time is written as a placeholder that the reader turns back into empty
        // text.
        block += IsLapField(def.field) && value.empty() ? kNoneEntered : std::string_view(value);
    }
    block += '|';
    return block;
}

} // namespace pennarow
