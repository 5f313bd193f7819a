// SPDX-License-Identifier: GPL-3.0-or-later
#include "sample_track.h"
#include "walk_reference.h"

#include <pennarow/track_file.h>

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace pennarow {
namespace {

using testing::ReferenceWalk;
using testing::Sample;

// 1-based position of the first occurrence of `text`.
int PositionOf(const std::string& block, std::string_view text) {
    // find counts from 0 and the walk from 1. A text that is not there gives 0, because npos
    // becomes -1 in the cast.
    return static_cast<int>(block.find(text)) + 1;
}

// The text must occur in the block: erase throws when it is given npos.
std::string Without(std::string block, std::string_view text) {
    block.erase(block.find(text), text.size());
    return block;
}

TEST(WalkBlock, ReadsBackWhatWasComposed) {
    EXPECT_EQ(WalkBlock(ComposeBlock(Sample())), Sample());
    EXPECT_EQ(WalkBlock(ComposeBlock(TrackInfo{})), TrackInfo{});
}

// The placeholder is compared byte by byte, so a different letter case or one trailing blank makes
// it an ordinary value that is kept.
TEST(WalkBlock, LapsReadAsNoneEnteredOnlyInExactCase) {
    TrackInfo info = Sample();
    info.LapRecord = "none entered";
    info.LapRecordQualify = "None Entered ";
    const TrackInfo read = WalkBlock(ComposeBlock(info));
    EXPECT_EQ(read.LapRecord, "none entered");
    EXPECT_EQ(read.LapRecordQualify, "None Entered ");
    info.LapRecord = std::string(kNoneEntered);
    info.LapRecordQualify = std::string(kNoneEntered);
    EXPECT_EQ(WalkBlock(ComposeBlock(info)).LapRecord, "");
    EXPECT_EQ(WalkBlock(ComposeBlock(info)).LapRecordQualify, "");
}

// A failed search stops at 1001 and still steps over the key length less one: 1001 + 5 = 1006 for
// "|Name|". After a missing Name the scan restarts at 1, so Country and all later keys are found.
TEST(WalkBlock, LowerCaseMagicMissesNameAndRestartsAtTheStart) {
    std::string block = ComposeBlock(Sample());
    block.replace(0, kMagic.size(), "#zq3info|name|");
    // Provides the NULs that the missing Name collects; past the end of a shorter input the
    // reference walk sees blanks instead.
    block.resize(kBlockSize, '\0');
    TrackInfo expected = Sample();
    // The missing Name takes everything from position 1006 to the end of the buffer.
    expected.Name = std::string(2000 - 1006 + 1, '\0');
    EXPECT_EQ(WalkBlock(block), expected);
}

TEST(WalkBlock, MissingKeysAndWhatFollowsFromThem) {
    const std::string block = ComposeBlock(Sample());
    {
        // The scan goes back to just after Slot, so LengthMeters is still found.
        TrackInfo expected = Sample();
        // Tyre is the first field whose value may not be read past 1000, so a missed key leaves it
        // empty instead of filling it from the buffer.
        expected.Tyre = "";
        EXPECT_EQ(WalkBlock(Without(block, "|Tyre|20000")), expected);
    }
    {
        TrackInfo expected = Sample();
        // From LengthMeters on the scan no longer goes back after a miss. It stays past 1000, and
        // the two lap records are lost as well.
        expected.LengthMeters = expected.LapRecord = expected.LapRecordQualify = "";
        EXPECT_EQ(WalkBlock(Without(block, "|LengthMeters|4321")), expected);
    }
    {
        TrackInfo expected = Sample();
        // The remaining "LapRecordQualify|" is not mistaken for the missing key, because the key
        // includes its closing bar.
        expected.LapRecord = expected.LapRecordQualify = "";
        EXPECT_EQ(WalkBlock(Without(block, "|LapRecord|1:02.3")), expected);
    }
    {
        // A missing Year in a block with NUL fill yields the NULs from 1000 + 5 on.
        std::string filled = Without(block, "|Year|1999");
        filled.resize(kBlockSize, '\0');
        TrackInfo expected = Sample();
        // That is 996 NULs, positions 1005 to 2000. The scan then returns to just after Author, so
        // Event and the later fields are unharmed.
        expected.Year = std::string(2000 - 1005 + 1, '\0');
        EXPECT_EQ(WalkBlock(filled), expected);
    }
}

TEST(WalkBlock, ValueWithBarEndsThereAndTheSearchGoesOnThroughTheRest) {
    TrackInfo info = Sample();
    info.Country = "A|Author|Bob";
    TrackInfo expected = Sample();
    // The bar ends Country after "A" and leaves the scan right before the "Author|" inside the
    // typed text.
    expected.Country = "A";
    expected.Author = "Bob"; // the real Author key after the credit text is stepped over
    EXPECT_EQ(WalkBlock(ComposeBlock(info)), expected);
}

TEST(WalkBlock, KeyBeginningAfterPosition1000IsNotFound) {
    TrackInfo info = Sample();
    info.LapRecord = "x";
    const int before = PositionOf(ComposeBlock(info), "LapRecordQualify|");
    // Every extra 'x' moves the next key by one. If the key stood at 300 with one 'x', 702 of them
    // would put it at 1001.
    info.LapRecord = std::string(1 + 1001 - before, 'x');
    const std::string block = ComposeBlock(info);
    ASSERT_EQ(PositionOf(block, "LapRecordQualify|"), 1001);
    const TrackInfo read = WalkBlock(block);
    EXPECT_EQ(read.LapRecordQualify, "");
    info.LapRecordQualify = "";
    EXPECT_EQ(read, info);

    // Found when it begins at 1000 or earlier, but its value is cut at position 1000.
    info.LapRecordQualify = "1:01.9";
    // The key has 17 characters, so one at 983 has its value at 1000, where a single character
    // still fits. At 978 all six fit, in 995 to 1000, and the closing bar is not needed.
    for (const auto& [keyPosition, value] : std::vector<std::pair<int, std::string>>{
             {1000, ""}, {984, ""}, {983, "1"}, {980, "1:01"}, {978, "1:01.9"}}) {
        info.LapRecord.resize(static_cast<std::size_t>(1 + keyPosition - before), 'x');
        EXPECT_EQ(WalkBlock(ComposeBlock(info)).LapRecordQualify, value) << keyPosition;
    }
}

TEST(WalkBlock, FirstEightValuesReadWholeAcross1000LastFourCut) {
    TrackInfo info = Sample();
    info.Slot = std::string(1500, 's');
    const std::string longSlot = ComposeBlock(info);
    const int slotStart = PositionOf(longSlot, "|Slot|") + 6;
    ASSERT_LT(slotStart, 1000);
    // Slot may be read up to position 2000, so all 1500 letters arrive.
    const TrackInfo read = WalkBlock(longSlot);
    EXPECT_EQ(read.Slot, info.Slot);
    // Slot ends after 1000, so the scan returns to just after Laps and misses every later key:
    // Tyre and the rest come out empty.
    EXPECT_EQ(read.Tyre, "");
    EXPECT_EQ(read.LengthMeters, "");

    info = Sample();
    info.Tyre = std::string(1500, 't');
    const std::string longTyre = ComposeBlock(info);
    const int tyreStart = PositionOf(longTyre, "|Tyre|") + 6;
    // Both ends count: a value starting at 300 would keep 701 letters, positions 300 to 1000.
    EXPECT_EQ(WalkBlock(longTyre).Tyre, std::string(1000 - tyreStart + 1, 't'));
}

// Crafted inputs whose fields the reference decides.
TEST(WalkBlock, MatchesTheLiteralWalkOnCraftedInputs) {
    const std::string block = ComposeBlock(Sample());
    std::vector<std::string> inputs = {
        "",
        "#ZQ3INFO|Name|",
        "#ZQ3INFO|Name",
        std::string(2000, '|'),
        std::string(3000, 'x'),
        block,
        block.substr(0, 100),
        "#ZQ3INFO|Name||||||||||||||||||||||||",
        "#ZQ3INFO|Name|Country|Author|Year|Event|Desc|Laps|Slot|Tyre|LengthMeters|"
        "LapRecord|LapRecordQualify|",
        "|Name|LapRecordQualify|LapRecord|LengthMeters|Tyre|Slot|Laps|Desc|Event|Year|"
        "Author|Country|",
    };
    // Each distance gives three inputs: the whole block moved back, a gap after its first 40
    // bytes, and a lone bar at exactly that position.
    for (const int pad : {985, 990, 995, 999, 1000, 1001, 1005, 1990, 1999, 2000, 2001}) {
        inputs.push_back(std::string(static_cast<std::size_t>(pad), '.') + block);
        inputs.push_back(block.substr(0, 40) + std::string(static_cast<std::size_t>(pad), '.') +
                         block.substr(40));
        std::string cut = block + std::string(2100, 'z');
        cut.insert(static_cast<std::size_t>(pad) - 1, "|");
        inputs.push_back(cut);
    }
    // Every key beginning just before, at and just after position 1000.
    for (const std::string_view key :
         {"Country|", "Author|", "Year|", "Event|", "Desc|", "Laps|", "Slot|", "Tyre|",
          "LengthMeters|", "LapRecord|", "LapRecordQualify|"}) {
        const std::size_t at = block.find(key);
        for (const std::size_t position : {999u, 1000u, 1001u}) {
            std::string shifted = block;
            // The filler goes in front of the bar before the key, so the two stay together. For a
            // key at index 200 and position 1000 it takes 799 dashes, which moves the key to index
            // 999.
            shifted.insert(at - 1, std::string(position - (at + 1), '-'));
            ASSERT_EQ(shifted.find(key) + 1, position);
            inputs.push_back(shifted);
        }
    }
    for (const std::string& input : inputs)
        EXPECT_EQ(WalkBlock(input), ReferenceWalk(input)) << "input of " << input.size();
}

// Random damage to blocks whose keys lie near positions 1000 and 2000.
TEST(WalkBlock, MatchesTheLiteralWalkOnRandomDamage) {
    // The fixed seed repeats the same rounds on every run with the same standard library, so a
    // reported round number can be reproduced.
    std::mt19937 random(20240601);
    const std::vector<std::string> keys = {"|Name|",
                                           "Country|",
                                           "|Created|",
                                           "Author|",
                                           "Year|",
                                           "Event|",
                                           "Desc|",
                                           "Laps|",
                                           "Slot|",
                                           "Tyre|",
                                           "LengthMeters|",
                                           "LapRecord|",
                                           "LapRecordQualify|",
                                           "None Entered"};
    // The explicit length 13 keeps the NUL and the two bytes after it. The bar is listed twice and
    // so turns up twice as often as the other characters.
    const std::string alphabet = std::string("abcNTLR|| \0\xE9\xFF", 13) + "eampsy";
    // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap round; callers drawing a position in
    // the block pass its size plus one.
    auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    auto text = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i)
            s += alphabet[below(alphabet.size())];
        return s;
    };

    for (int round = 0; round < 3000; ++round) {
        TrackInfo info;
        for (std::string* field : {&info.Name, &info.Country, &info.Author, &info.Year, &info.Event,
                                   &info.Desc, &info.Laps, &info.Slot, &info.Tyre,
                                   &info.LengthMeters, &info.LapRecord, &info.LapRecordQualify}) {
            // Seven in ten values have 0 to 11 characters, two in ten 60 to 179, and one in ten
            // 700 to 1299.
            const std::size_t kind = below(10);
            // Mostly short values; now and then one long enough to push keys near 1000 or 2000.
            *field = text(kind < 7 ? below(12) : kind < 9 ? 60 + below(120) : 700 + below(600));
            // Bars are removed from two values in three; the rest may keep some, which end the
            // value early and upset the search for later keys.
            if (below(3) != 0)
                std::erase(*field, '|');
        }
        std::string block = ComposeBlock(info);

        // Up to four damages are applied one on top of another, so a later one may meet a block
        // that is already cut or even empty.
        const std::size_t damages = below(5);
        for (std::size_t d = 0; d < damages; ++d) {
            const std::string& key = keys[below(keys.size())];
            // May be npos, since an earlier damage can have removed the key; deleting and moving
            // therefore check it first.
            const std::size_t at = block.find(key);
            switch (below(7)) {
            case 0: // delete a key
                if (at != std::string::npos)
                    block.erase(at, key.size());
                break;
            case 1: // a bar somewhere
                block.insert(below(block.size() + 1), "|");
                break;
            case 2: // move a key
                if (at != std::string::npos) {
                    block.erase(at, key.size());
                    block.insert(below(block.size() + 1), key);
                }
                break;
            case 3: // a stray copy of a key
                block.insert(below(block.size() + 1), key);
                break;
            case 4: // cut short
                block.resize(below(block.size() + 1));
                break;
            case 5: // shift everything towards 1000 or 2000
                // Puts 900 to 1019 or 1900 to 2019 copies of one random character somewhere in the
                // first 200 positions.
                block.insert(below(std::min<std::size_t>(block.size(), 200) + 1),
                             std::string(below(2) == 0 ? 900 + below(120) : 1900 + below(120),
                                         alphabet[below(alphabet.size())]));
                break;
            default: // lower-case magic
                for (std::size_t i = 0; i < 14 && i < block.size(); ++i)
                    block[i] =
                        static_cast<char>(std::tolower(static_cast<unsigned char>(block[i])));
                break;
            }
        }
        // Half of the blocks get a new size, which pads them with NULs or cuts them; the others
        // keep theirs, so inputs shorter than the 2000-byte buffer are compared too.
        if (below(2) == 0)
            block.resize(below(2) == 0 ? 4000 : 2000 + below(10), '\0');
        ASSERT_EQ(WalkBlock(block), ReferenceWalk(block)) << "round " << round;
    }
}

} // namespace
} // namespace pennarow
