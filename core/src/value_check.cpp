// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/value_check.h>

#include <algorithm>

namespace pennarow {

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits with any number of leading zeros, compared without overflow.
bool WithinRange(std::string_view digits, ValueRange range) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return range.min == 0;
    digits.remove_prefix(first);
    if (digits.size() > 9)
        return false;
    unsigned value = 0;
    for (char c : digits)
        value = value * 10 + static_cast<unsigned>(c - '0');
    return value >= range.min && value <= range.max;
}

// minutes:seconds.fraction: one or more digits, a colon, two digits from 00 to 59, a point and
// one or more digits.
bool IsLapTime(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !AllDigits(text.substr(0, colon)))
        return false;
    const std::string_view rest = text.substr(colon + 1);
    return rest.size() >= 4 && AllDigits(rest.substr(0, 2)) && rest[0] <= '5' && rest[2] == '.' &&
           AllDigits(rest.substr(3));
}

std::string Quoted(std::string_view value) {
    return '"' + std::string(value) + '"';
}

} // namespace

std::optional<ValueRange> RangeOf(Field field) {
    switch (field) {
    case Field::Laps:
        return ValueRange{3, 126};
    case Field::LengthMeters:
        return ValueRange{0, 9999};
    case Field::Tyre:
        return ValueRange{14848, 37887};
    default:
        return std::nullopt;
    }
}

ValueProblem CheckValue(Field field, std::string_view value) {
    if (value.empty())
        return ValueProblem::None;
    if (const std::optional<ValueRange> range = RangeOf(field)) {
        if (!AllDigits(value))
            return ValueProblem::NotNumber;
        return WithinRange(value, *range) ? ValueProblem::None : ValueProblem::OutOfRange;
    }
    if (field == Field::Year || field == Field::Slot)
        return AllDigits(value) ? ValueProblem::None : ValueProblem::NotDigits;
    // A lap time of "None Entered" is the block's own word for none.
    if (IsLapField(field) && value != "None Entered")
        return IsLapTime(value) ? ValueProblem::None : ValueProblem::NotLapTime;
    return ValueProblem::None;
}

std::vector<ValueWarning> CheckValues(const TrackInfo& info, std::span<const Field> fields) {
    std::vector<ValueWarning> warnings;
    for (const FieldDef& def : kFields) {
        if (std::find(fields.begin(), fields.end(), def.field) == fields.end())
            continue;
        const ValueProblem problem = CheckValue(def.field, info.*def.member);
        if (problem != ValueProblem::None)
            warnings.push_back({def.field, problem});
    }
    return warnings;
}

std::string ValueProblemText(ValueProblem problem, Field field, std::string_view name,
                             std::string_view value, bool label) {
    const std::string who(name);
    const std::optional<ValueRange> range = RangeOf(field);
    const std::string span =
        range ? std::to_string(range->min) + "-" + std::to_string(range->max) : std::string();
    const std::string gives = label ? " that the label gives" : "";
    switch (problem) {
    case ValueProblem::None:
        break;
    case ValueProblem::OutOfRange:
        return who + " " + std::string(value) + " is outside " + span + gives;
    case ValueProblem::NotNumber:
        return who + " " + Quoted(value) + " is not a number in " + span + gives;
    case ValueProblem::NotDigits:
        return who + " " + Quoted(value) + " is not digits only";
    case ValueProblem::NotLapTime:
        return who + " " + Quoted(value) +
               " is not a lap time of the form minutes:seconds.fraction (1:21.046)";
    }
    return {};
}

} // namespace pennarow
