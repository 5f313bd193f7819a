// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a spreadsheet's number and time detection does to a cell when a table is opened and
// saved again: "1:28.179" comes back as "01:28.18" or "0:01:28", "007" as "7", "5793" as
// "5793.0" or "5,793". `import` refuses such changes unless told otherwise, since they were
// never an edit.

#include <string_view>

namespace pennarow::cli {

// True when `edited` differs from `original` as text but stands for the same number or time,
// up to the rounding of the digits `edited` keeps (or is that time as a fraction of a day).
bool LooksReformatted(std::string_view original, std::string_view edited);

} // namespace pennarow::cli
