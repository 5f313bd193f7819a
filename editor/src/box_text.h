// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How text crosses between a TrackInfo field (code-page bytes) and a box: a box holds a value
// only up to its first NUL, and a box with a typing limit holds at most that many characters.

#include <QString>

#include <string>
#include <string_view>

namespace pennarow {

// The first NUL and everything after it go.
std::string_view CutAtNul(std::string_view bytes);
QString CutAtNul(const QString& text);

// A field's bytes as a single-line box shows them; `limit` 0 means none.
QString BoxTextFromField(std::string_view bytes, int limit);

// A single-line box's text as field bytes.
std::string FieldFromBoxText(const QString& text);

// The multi-line box shows each CR LF, CR or LF as one line break.
QString MultiLineTextFromField(std::string_view bytes);

// The multi-line box's text up to its first NUL, every line break as one '\n', whatever Qt
// holds it as.
QString PlainMultiLineText(const QString& text);

// The multi-line box's text as field bytes: text as shown from `asRead` gives `asRead` back
// unchanged (whatever its line breaks were); edited text gets CR LF line breaks, as typed on
// Windows. `text` may hold Qt's paragraph and line separators.
std::string FieldFromMultiLineText(const QString& text, std::string_view asRead);

} // namespace pennarow
