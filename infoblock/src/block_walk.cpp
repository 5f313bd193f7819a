// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/info_block.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

// The reader does not split the block at its bars: it slides a window over the buffer looking
// for each key in turn, with a bound at position 1000 and a fall-back position for missing
// keys. Which fields a damaged or over-long block yields depends on every step of that walk,
// so this code keeps its state (the last token read, the 1-based scan position and the
// fall-back position) exactly, and only replaces the position-by-position loops with searches
// that end in the same state.

namespace pennarow {

namespace {

constexpr int kKeyBound = static_cast<int>(kKeyReach);
constexpr int kBufferEnd = static_cast<int>(kReadSize);

// What the reader searches for each field, in the field table's order: the first key with the
// bar before it (the walk starts inside the magic), every other one with the bar after it.
constexpr std::array<std::string_view, 12> kSearchText{
    "|Name|", "Country|", "Author|", "Year|",         "Event|",     "Desc|",
    "Laps|",  "Slot|",    "Tyre|",   "LengthMeters|", "LapRecord|", "LapRecordQualify|",
};

constexpr bool SearchTextsFollowTheTable() {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const std::string_view text = kSearchText[i];
        const std::string_view key =
            i == 0 ? text.substr(1, text.size() - 2) : text.substr(0, text.size() - 1);
        if (key != kFields[i].key || text.back() != '|')
            return false;
    }
    return true;
}
static_assert(SearchTextsFollowTheTable());

// The first eight values are gathered up to the end of the buffer, the last four only up to
// position 1000.
constexpr int ValueEnd(Field field) {
    return field >= Field::Tyre ? kKeyBound : kBufferEnd;
}

class Walk {
public:
    // A buffer shorter than 2000 characters is padded with spaces, which never match a key or
    // a bar; a full one is walked where it lies.
    explicit Walk(std::string_view input) {
        if (input.size() >= kReadSize) {
            buffer_ = input.substr(0, kReadSize);
        } else {
            padded_.fill(' ');
            std::copy(input.begin(), input.end(), padded_.begin());
            buffer_ = std::string_view(padded_.data(), padded_.size());
        }
        token_ = Text(1, static_cast<int>(kMagic.size()));
    }

    // Assigns into the strings already there, so that a reader walking file after file keeps
    // their room.
    void Run(TrackInfo& info) {
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            const Field field = kFields[i].field;
            Search(kSearchText[i]);
            std::string_view value = Gather(ValueEnd(field));
            ApplyPositionRule(field);
            if (IsLapField(field) && value == kNoneEntered)
                value = {};
            FieldValue(info, field).assign(value);
        }
    }

private:
    // `count` characters from 1-based position `pos`; callers stay inside the buffer.
    std::string_view Text(int pos, int count) const {
        return buffer_.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(count));
    }

    // Reads the windows at scanPos_, scanPos_ + 1, ... up to position 1000 until one equals the
    // key, then moves scanPos_ to just after the key (or to 1000 + its length when missing).
    void Search(std::string_view key) {
        const int length = static_cast<int>(key.size());
        if (token_ != key && scanPos_ <= kKeyBound) {
            const std::string_view area = Text(scanPos_, kKeyBound - scanPos_ + length);
            const std::size_t at = area.find(key);
            if (at == std::string_view::npos) {
                token_ = Text(kKeyBound, length);
                scanPos_ = kKeyBound + 1;
            } else {
                const int pos = scanPos_ + static_cast<int>(at);
                token_ = Text(pos, length);
                scanPos_ = pos + 1;
            }
        }
        scanPos_ += length - 1;
    }

    // Takes characters from scanPos_ up to the next bar, but none after position `valueEnd`.
    std::string_view Gather(int valueEnd) {
        if (token_ == "|" || scanPos_ > valueEnd)
            return {};
        const std::string_view rest = Text(scanPos_, valueEnd - scanPos_ + 1);
        const std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos) {
            token_ = Text(valueEnd, 1);
            scanPos_ = valueEnd + 1;
            return rest;
        }
        scanPos_ += static_cast<int>(bar) + 1;
        token_ = Text(scanPos_ - 1, 1);
        return rest.substr(0, bar);
    }

    // After Name a missing key restarts the scan at 1; after Country to Tyre at the last good
    // position; LengthMeters and the laps keep theirs.
    void ApplyPositionRule(Field field) {
        if (field == Field::Name) {
            if (scanPos_ > kKeyBound)
                scanPos_ = 1;
            lastGoodPos_ = scanPos_;
        } else if (field <= Field::Tyre) {
            if (scanPos_ > kKeyBound)
                scanPos_ = lastGoodPos_;
            lastGoodPos_ = scanPos_;
        }
    }

    std::array<char, kReadSize> padded_;
    std::string_view buffer_;
    std::string_view token_;
    int scanPos_ = 8;
    int lastGoodPos_ = 0;
};

} // namespace

TrackInfo WalkBlock(std::string_view buffer) {
    TrackInfo info;
    Walk(buffer).Run(info);
    return info;
}

void WalkBlockInto(std::string_view buffer, TrackInfo& info) {
    Walk(buffer).Run(info);
}

} // namespace pennarow
