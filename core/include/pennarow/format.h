// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text `show` and `set --dry-run` write, as pure functions of a track's fields. The fields
// arrive as code-page bytes and leave as UTF-8; a file's name arrives as UTF-8.

#include <pennarow/track_file.h>
#include <pennarow/track_info.h>

#include <string>
#include <string_view>

namespace pennarow {

enum class Format { Human, Csv, Json };

// For people: the file's name on a line (escaped as the values are), then one "  Key: value" line
// for each field, the values lined up. Control characters show as escapes ("\r", "\n", "\0",
// "\x1B"), so that each field stays on its line and a terminal is sent nothing it would act on.
std::string HumanRecord(std::string_view file, const TrackInfo& info);
// A value as HumanRecord shows it.
std::string EscapeControls(std::string_view utf8);

// RFC 4180: a header row and one row for each track, every line ended by CRLF. Every cell is
// written so that a spreadsheet opens it as the text it is and CsvCellValue gives it back
// exactly:
// - control characters (NUL and line breaks included) as "\x00" to "\x1F" and "\x7F", C1
//   controls as "\u0080" to "\u009F"; a backslash that would read as the start of such an
//   escape is written "\x5C" (any other backslash, as in "C:\Tracks", stays as it is);
// - a cell that would begin with "=", "+", "-" or "@" (after any apostrophes) gets one more
//   apostrophe in front, so that no spreadsheet runs it as a formula.
std::string CsvHeader();
std::string CsvRow(std::string_view file, const TrackInfo& info);
// One cell as above, quoted when it holds a comma or a quote.
std::string CsvField(std::string_view utf8);
// The two halves of that: the cell's text before quoting, and the value a cell's text (after
// unquoting) stands for. A backslash that starts no escape stands for itself.
std::string CsvCellText(std::string_view utf8);
std::string CsvCellValue(std::string_view cell);

// Why a file that does not start with the magic has no fields, as `show` reports it.
inline constexpr std::string_view kNoBlockReason =
    "holds no info block (it does not start with #ZQ3INFO|Name|)";

// One element of the JSON array: {"file": ..., "fields": {...}} for a track, or {"file": ...,
// "outcome": "NotSupported" | "ReadFailed", "error": ...} for a file that holds none.
// Both append to `out`, which a long listing reuses from file to file.
void AppendJsonRecord(std::string_view file, const TrackInfo& info, std::string& out);
void AppendJsonFailure(std::string_view file, ReadOutcome outcome, std::string_view error,
                       std::string& out);
// Appends the text as a JSON string: quotes, backslashes and control characters escaped.
void AppendJsonString(std::string_view utf8, std::string& out);

} // namespace pennarow
