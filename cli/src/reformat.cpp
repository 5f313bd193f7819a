// SPDX-License-Identifier: GPL-3.0-or-later
#include "reformat.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

namespace pennarow::cli {

namespace {

constexpr double kSecondsPerDay = 86400;

// A number as written, and half the unit of its last digit: how far rounding may have moved it.
struct Reading {
    double value = 0;
    double slack = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, perhaps grouped by commas in threes ("5,793"), perhaps a sign, a fraction and an
// exponent ("2E+04").
std::optional<Reading> ReadNumber(std::string_view text) {
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        plain += text[i++];
    std::size_t digits = 0;
    std::size_t group = 0;
    bool grouped = false;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == ','); ++i) {
        if (text[i] == ',') {
            if (digits == 0 || (grouped && group != 3) || group > 3)
                return std::nullopt;
            grouped = true;
            group = 0;
            continue;
        }
        plain += text[i];
        ++digits;
        ++group;
    }
    if (digits == 0 || (grouped && group != 3))
        return std::nullopt;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        plain += text[i++];
        for (; i < text.size() && IsDigit(text[i]); ++i, ++decimals)
            plain += text[i];
    }
    int exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t start = ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t firstDigit = i;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
        }
        if (i == firstDigit)
            return std::nullopt;
        exponent = std::stoi(std::string(text.substr(start, i - start)));
    }
    if (i != text.size() || plain.size() > 30)
        return std::nullopt;
    const double value = std::stod(plain) * std::pow(10.0, exponent);
    return Reading{value, 0.5 * std::pow(10.0, exponent - decimals)};
}

// [h:]m:s[.fff] with at least one colon; each part digits.
std::optional<Reading> ReadTime(std::string_view text) {
    if (text.find(':') == std::string_view::npos)
        return std::nullopt;
    double seconds = 0;
    double slack = 0;
    int parts = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        const bool last = colon == std::string_view::npos;
        if (part.empty() || part.front() == '-' || part.front() == '+')
            return std::nullopt;
        const std::optional<Reading> number = ReadNumber(part);
        if (!number || part.find(',') != std::string_view::npos ||
            part.find_first_of("eE") != std::string_view::npos ||
            (!last && part.find('.') != std::string_view::npos))
            return std::nullopt;
        seconds = seconds * 60 + number->value;
        slack = number->slack;
        if (++parts > 3)
            return std::nullopt;
        if (last)
            break;
        text.remove_prefix(colon + 1);
    }
    return Reading{seconds, slack};
}

bool Near(double a, const Reading& b) {
    return std::fabs(a - b.value) <= b.slack * (1 + 1e-9) + 1e-9;
}

} // namespace

bool LooksReformatted(std::string_view original, std::string_view edited) {
    if (original == edited || original.empty() || edited.empty())
        return false;
    if (const std::optional<Reading> time = ReadTime(original)) {
        if (const std::optional<Reading> again = ReadTime(edited))
            return Near(time->value, *again);
        // The time kept as a number: a fraction of a day.
        if (const std::optional<Reading> fraction = ReadNumber(edited))
            return fraction->value < 1 && Near(time->value, {fraction->value * kSecondsPerDay,
                                                             fraction->slack * kSecondsPerDay});
        return false;
    }
    const std::optional<Reading> number = ReadNumber(original);
    if (!number || original.find(',') != std::string_view::npos)
        return false;
    const std::optional<Reading> again = ReadNumber(edited);
    return again && Near(number->value, *again);
}

} // namespace pennarow::cli
