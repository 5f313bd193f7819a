// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pennarow {

// The twelve editable fields of an info block, in the order their keys stand in the block.
// Each holds code-page bytes, one byte per character, exactly as in the file.
struct TrackInfo {
    std::string Name;
    std::string Country;
    std::string Author;
    std::string Year;
    std::string Event;
    std::string Desc;
    std::string Laps;
    std::string Slot;
    std::string Tyre;
    std::string LengthMeters;
    std::string LapRecord;
    std::string LapRecordQualify;

    bool operator==(const TrackInfo&) const = default;
};

// The fields by their place in the block.
enum class Field : std::size_t {
    Name,
    Country,
    Author,
    Year,
    Event,
    Desc,
    Laps,
    Slot,
    Tyre,
    LengthMeters,
    LapRecord,
    LapRecordQualify,
};

struct FieldDef {
    Field field;
    std::string_view key; // the key's name in the block, without its bars
    std::string TrackInfo::*member;
};

// Every field in block order: composing, walking, checking and the command line all go
// through this one table.
inline constexpr std::array<FieldDef, 12> kFields{{
    {Field::Name, "Name", &TrackInfo::Name},
    {Field::Country, "Country", &TrackInfo::Country},
    {Field::Author, "Author", &TrackInfo::Author},
    {Field::Year, "Year", &TrackInfo::Year},
    {Field::Event, "Event", &TrackInfo::Event},
    {Field::Desc, "Desc", &TrackInfo::Desc},
    {Field::Laps, "Laps", &TrackInfo::Laps},
    {Field::Slot, "Slot", &TrackInfo::Slot},
    {Field::Tyre, "Tyre", &TrackInfo::Tyre},
    {Field::LengthMeters, "LengthMeters", &TrackInfo::LengthMeters},
    {Field::LapRecord, "LapRecord", &TrackInfo::LapRecord},
    {Field::LapRecordQualify, "LapRecordQualify", &TrackInfo::LapRecordQualify},
}};

constexpr const FieldDef& FieldDefOf(Field field) {
    return kFields[static_cast<std::size_t>(field)];
}

inline std::string& FieldValue(TrackInfo& info, Field field) {
    return info.*FieldDefOf(field).member;
}

inline const std::string& FieldValue(const TrackInfo& info, Field field) {
    return info.*FieldDefOf(field).member;
}

constexpr bool IsLapField(Field field) {
    return field == Field::LapRecord || field == Field::LapRecordQualify;
}

} // namespace pennarow
