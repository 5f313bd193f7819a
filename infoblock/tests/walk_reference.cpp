#include "walk_reference.h"

#include <cstdint>
#include <string>

namespace pennarow::testing {

namespace {

// Up to `count` characters from 1-based position `start`; nothing past the end.
std::string Mid(const std::string& text, std::int32_t start, std::int32_t count) {
    if (start > static_cast<std::int32_t>(text.size()))
        return {};
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

} // namespace

TrackInfo ReferenceWalk(std::string_view fileStart) {
    std::string header(14, ' ');
    std::string buffer(2000, ' ');
    for (std::size_t i = 0; i < fileStart.size() && i < header.size(); ++i)
        header[i] = fileStart[i];
    for (std::size_t i = 0; i < fileStart.size() && i < buffer.size(); ++i)
        buffer[i] = fileStart[i];

    const char* const keys[12] = {"|Name|", "Country|",      "Author|",    "Year|",
                                  "Event|", "Desc|",         "Laps|",      "Slot|",
                                  "Tyre|",  "LengthMeters|", "LapRecord|", "LapRecordQualify|"};
    std::string TrackInfo::*const fields[12] = {
        &TrackInfo::Name,         &TrackInfo::Country,   &TrackInfo::Author,
        &TrackInfo::Year,         &TrackInfo::Event,     &TrackInfo::Desc,
        &TrackInfo::Laps,         &TrackInfo::Slot,      &TrackInfo::Tyre,
        &TrackInfo::LengthMeters, &TrackInfo::LapRecord, &TrackInfo::LapRecordQualify};

    TrackInfo info;
    std::string token = header;
    std::int32_t scanPos = 8;
    std::int32_t lastGoodPos = 0;
    for (int field = 0; field < 12; ++field) {
        const std::string key = keys[field];
        const auto length = static_cast<std::int32_t>(key.size());
        for (;;) {
            if (token == key)
                break;
            if (scanPos > 1000)
                break;
            token = Mid(buffer, scanPos, length);
            scanPos += 1;
        }
        scanPos += length - 1;

        std::string value;
        for (;;) {
            if (token == "|")
                break;
            if (field >= 8 && scanPos > 1000)
                break;
            if (field < 8 && scanPos > 2000)
                break;
            token = Mid(buffer, scanPos, 1);
            if (token != "|")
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

        if (field >= 10 && value == "None Entered")
            value = "";
        info.*fields[field] = value;
    }
    return info;
}

} // namespace pennarow::testing
