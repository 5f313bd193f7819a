// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tables `import` reads: the CSV and the JSON that `show` writes, perhaps edited. Pure:
// the whole text in, the rows out.

#include <pennarow/field_change.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pennarow::cli {

struct TableRow {
    std::string file;                 // UTF-8 (on Linux any bytes), as in the table
    std::vector<FieldChange> changes; // the columns the table has, in its order
    std::size_t place = 0;            // the row's line (CSV) or element number (JSON), from 1
};

struct Table {
    std::vector<TableRow> rows;
    std::string error; // why the table cannot be used; then there are no rows
};

// RFC 4180 with a header row naming "file" and any of the field keys; lines may end in CRLF or
// LF, and a UTF-8 byte order mark at the start is skipped.
Table ParseCsvTable(std::string_view text);

// An array of {"file": ..., "fields": {KEY: VALUE, ...}}; elements without "fields" (files
// `show` found no block in) are passed over.
Table ParseJsonTable(std::string_view text);

} // namespace pennarow::cli
