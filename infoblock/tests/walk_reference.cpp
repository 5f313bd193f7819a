// SPDX-License-Identifier: GPL-3.0-or-later
#include "walk_reference.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace pennarow::testing {

namespace {

// Up to `count` characters from 1-based position `start`; nothing past the end. A view into
// the text rather than a copy: the walk reads a window at every position, and copies made it
// the slowest part of the fuzz targets that compare against it.
std::string_view Mid(std::string_view text, std::int32_t start, std::int32_t count) {
    const auto size = static_cast<std::int32_t>(text.size());
    if (start > size)
        return {};
    return {text.data() + (start - 1), static_cast<std::size_t>(std::min(count, size - start + 1))};
}

// Whether two tokens are equal, character by character: under the fuzzer a library compare
// goes through its memcmp hook, which costs more than the whole walk.
bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

TrackInfo ReferenceWalk(std::string_view fileStart) {
    std::string header(14, ' ');
    std::string buffer(2000, ' ');
    for (std::size_t i = 0; i < fileStart.size() && i < header.size(); ++i)
        header[i] = fileStart[i];
    for (std::size_t i = 0; i < fileStart.size() && i < buffer.size(); ++i)
        buffer[i] = fileStart[i];

    const std::string_view keys[12] = {
        "|Name|", "Country|", "Author|", "Year|",         "Event|",     "Desc|",
        "Laps|",  "Slot|",    "Tyre|",   "LengthMeters|", "LapRecord|", "LapRecordQualify|"};
    std::string TrackInfo::*const fields[12] = {
        &TrackInfo::Name,         &TrackInfo::Country,   &TrackInfo::Author,
        &TrackInfo::Year,         &TrackInfo::Event,     &TrackInfo::Desc,
        &TrackInfo::Laps,         &TrackInfo::Slot,      &TrackInfo::Tyre,
        &TrackInfo::LengthMeters, &TrackInfo::LapRecord, &TrackInfo::LapRecordQualify};

    TrackInfo info;
    std::string_view token = header;
    std::int32_t scanPos = 8;
    std::int32_t lastGoodPos = 0;
    for (int field = 0; field < 12; ++field) {
        const std::string_view key = keys[field];
        const auto length = static_cast<std::int32_t>(key.size());
        for (;;) {
            if (Same(token, key))
                break;
            if (scanPos > 1000)
                break;
            token = Mid(buffer, scanPos, length);
            scanPos += 1;
        }
        scanPos += length - 1;

        std::string value;
        for (;;) {
            if (Same(token, "|"))
                break;
            if (field >= 8 && scanPos > 1000)
                break;
            if (field < 8 && scanPos > 2000)
                break;
            token = Mid(buffer, scanPos, 1);
            if (!Same(token, "|"))
                value += token;
            scanPos += 1;
        }

        if (field == 0) {
            if (scanPos > 1000)
                scanPos = 1;
            lastGoodPos = scanPos;
        } else if (field <= 8) {
            if (scanPos > 1000)
                scanPos = lastGoodPos;
            lastGoodPos = scanPos;
        }

        if (field >= 10 && Same(value, "None Entered"))
            value = "";
        info.*fields[field] = value;
    }
    return info;
}

} // namespace pennarow::testing
