// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One track's info and a whole track file holding it, for the reader and writer tests.

#include <pennarow/track_file.h>
#include <pennarow/track_info.h>

#include <cstddef>
#include <string>

namespace pennarow::testing {

inline TrackInfo Sample() {
    return {.Name = "Oval",
            .Country = "UK",
            .Author = "Ann",
            .Year = "1999",
            .Event = "F1",
            .Desc = "A fast one",
            .Laps = "12",
            .Slot = "3",
            .Tyre = "20000",
            .LengthMeters = "4321",
            .LapRecord = "1:02.3",
            .LapRecordQualify = "1:01.9"};
}

// A track file whose racing data after the block is recognisable.
inline std::string TrackBytes(const TrackInfo& info, std::size_t racingBytes = 3000) {
    std::string bytes = ComposeBlock(info);
    bytes.resize(kBlockSize, '\0');
    for (std::size_t i = 0; i < racingBytes; ++i)
        bytes += static_cast<char>(i * 7 + 1);
    return bytes;
}

} // namespace pennarow::testing
