// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of a table file as UTF-8, from the bytes a spreadsheet or an editor saved. A table
// saved in another encoding is told apart (a UTF-16 byte order mark; bytes that are not UTF-8
// but read as Windows-1252) and refused with a message that says how to save it, unless the
// user names that encoding. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace pennarow::cli {

enum class TableEncoding { Utf8, Windows1252, Utf16 };

struct TableText {
    std::string utf8;  // the text, without a byte order mark
    std::string error; // why the bytes cannot be taken as the table; then `utf8` is empty
};

// `given`: the encoding the user named, or nullopt to take UTF-8 (with or without a byte order
// mark) and refuse anything else.
TableText DecodeTableText(std::string_view bytes, std::optional<TableEncoding> given);

} // namespace pennarow::cli
