// Makes a small track file for screenshots and trials: an info block with the given fields
// followed by some bytes that stand in for the racing data.
// Usage: pennarow_make_track FILE [Key=Value]...   (keys as in the block: Name, Country, ...)

#include <pennarow/track_file.h>
#include <pennarow/track_info.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::string* FieldFor(pennarow::TrackInfo& info, std::string_view key) {
    const std::pair<std::string_view, std::string*> fields[] = {
        {"Name", &info.Name},           {"Country", &info.Country},
        {"Author", &info.Author},       {"Year", &info.Year},
        {"Event", &info.Event},         {"Desc", &info.Desc},
        {"Laps", &info.Laps},           {"Slot", &info.Slot},
        {"Tyre", &info.Tyre},           {"LengthMeters", &info.LengthMeters},
        {"LapRecord", &info.LapRecord}, {"LapRecordQualify", &info.LapRecordQualify},
    };
    for (const auto& [name, field] : fields)
        if (name == key)
            return field;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [Key=Value]...\n", argv[0]);
        return 2;
    }
    pennarow::TrackInfo info;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto eq = arg.find('=');
        std::string* field =
            eq == std::string_view::npos ? nullptr : FieldFor(info, arg.substr(0, eq));
        if (field == nullptr) {
            std::fprintf(stderr, "%s: not a Key=Value with a known key: %s\n", argv[0], argv[i]);
            return 2;
        }
        *field = std::string(arg.substr(eq + 1));
    }

    {
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        // The writer replaces only a block that starts with the magic.
        std::string body(pennarow::kBlockSize, '\0');
        body.replace(0, pennarow::kMagic.size(), pennarow::kMagic);
        std::string racingData(2048, '\0');
        for (std::size_t i = 0; i < racingData.size(); ++i)
            racingData[i] = static_cast<char>(i * 37 % 251);
        out << body << racingData;
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
            return 1;
        }
    }
    const pennarow::WriteResult result = pennarow::WriteTrackInfo(argv[1], info);
    if (result.outcome != pennarow::WriteOutcome::Written) {
        std::fprintf(stderr, "%s: %s: the block was not written (%s)\n", argv[0], argv[1],
                     result.outcome == pennarow::WriteOutcome::TooLong
                         ? "too long"
                         : result.error.message().c_str());
        return 1;
    }
    return 0;
}
