#include <pennarow/module1.h>

#include <string>
#include <string_view>

namespace pennarow {

namespace {

// An empty lap time is written as a placeholder that the reader turns back into empty text.
std::string_view LapText(const std::string& value) {
    return value.empty() ? kNoneEntered : std::string_view(value);
}

} // namespace

std::string ComposeBlock(const TrackInfo& info) {
    const std::string_view lapRecord = LapText(info.LapRecord);
    const std::string_view lapRecordQualify = LapText(info.LapRecordQualify);

    std::string block;
    block.reserve(256 + info.Name.size() + info.Country.size() + info.Author.size() +
                  info.Year.size() + info.Event.size() + info.Desc.size() + info.Laps.size() +
                  info.Slot.size() + info.Tyre.size() + info.LengthMeters.size() +
                  lapRecord.size() + lapRecordQualify.size());
    block += kMagic;
    block += info.Name;
    block += "|Country|";
    block += info.Country;
    block += "|Created|";
    block += kCreatedText;
    block += "|Author|";
    block += info.Author;
    block += "|Year|";
    block += info.Year;
    block += "|Event|";
    block += info.Event;
    block += "|Desc|";
    block += info.Desc;
    block += "|Laps|";
    block += info.Laps;
    block += "|Slot|";
    block += info.Slot;
    block += "|Tyre|";
    block += info.Tyre;
    block += "|LengthMeters|";
    block += info.LengthMeters;
    block += "|LapRecord|";
    block += lapRecord;
    block += "|LapRecordQualify|";
    block += lapRecordQualify;
    block += '|';
    return block;
}

} // namespace pennarow
