// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a value is what its field's label asks for: Laps 3-126, a track length of 0-9999 m,
// tyre wear 14848-37887, a year and a slot of digits, lap times as minutes:seconds.fraction
// (1:21.046). The game's own limits, which the block itself does not enforce: a value that
// fails is worth a warning, never a refusal. An empty value is "not given" and passes. Pure.

#include <pennarow/track_info.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pennarow {

enum class ValueProblem {
    None,
    OutOfRange, // digits, but outside the field's range
    NotNumber,  // a field with a range holds more than digits
    NotDigits,  // a year or a slot holds more than digits
    NotLapTime, // a lap time not of the form minutes:seconds.fraction
};

struct ValueRange {
    unsigned min;
    unsigned max;
};

// The range a field's label gives; none for the fields without one.
std::optional<ValueRange> RangeOf(Field field);

// `value` as bytes (UTF-8 or the code page: only ASCII digits, ':' and '.' count).
ValueProblem CheckValue(Field field, std::string_view value);

struct ValueWarning {
    Field field;
    ValueProblem problem;
};

// The problems of these fields of `info`, in block order.
std::vector<ValueWarning> CheckValues(const TrackInfo& info, std::span<const Field> fields);

// One line about a problem, UTF-8: "Laps 200 is outside 3-126". `name` is the field's name as
// the reader knows it (a label's words, a key); `value` the value as text. `label` adds
// "that the label gives", for a window whose labels show the ranges.
std::string ValueProblemText(ValueProblem problem, Field field, std::string_view name,
                             std::string_view value, bool label);

} // namespace pennarow
