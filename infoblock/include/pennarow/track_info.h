#pragma once

#include <string>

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

} // namespace pennarow
