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

// RFC 4180: a header row and one row for each track, every line ended by CRLF.
std::string CsvHeader();
std::string CsvRow(std::string_view file, const TrackInfo& info);
// One field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view utf8);

// One element of the JSON array: {"file": ..., "fields": {...}} for a track, or {"file": ...,
// "outcome": "NotSupported" | "ReadFailed", "error": ...} for a file that holds none.
// Both append to `out`, which a long listing reuses from file to file.
void AppendJsonRecord(std::string_view file, const TrackInfo& info, std::string& out);
void AppendJsonFailure(std::string_view file, ReadOutcome outcome, std::string_view error,
                       std::string& out);
// Appends the text as a JSON string: quotes, backslashes and control characters escaped.
void AppendJsonString(std::string_view utf8, std::string& out);

} // namespace pennarow
