// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The info block's layout: its size, magic and fixed texts, and the pure functions that
// compose a block from the fields and walk a file's first bytes the way the reader does.

#include <pennarow/track_info.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace pennarow {

inline constexpr std::size_t kBlockSize = 4000; // bytes of the file the block occupies
inline constexpr std::size_t kReadSize = 2000;  // bytes the reader looks at
inline constexpr std::size_t kKeyReach = 1000;  // a key is found only when it begins here or before
inline constexpr std::string_view kMagic = "#ZQ3INFO|Name|";
inline constexpr std::string_view kNoneEntered = "None Entered";

// The credit that every written block carries under its Created key. Its length fixes where
// the size limit falls, and it must hold no bar.
inline constexpr std::string_view kCreatedText =
    "Made with a ZQ3 track editing tool by its authors. See License.txt on distributing the track";
static_assert(kCreatedText.size() == 92);
static_assert(kCreatedText.find('|') == std::string_view::npos);

// The characters of a block that are not field values: the magic, every key with its bars,
// the Created text and the closing bar.
inline constexpr std::size_t kFixedCharacters = 213;
// The most characters the twelve values can take together, lap placeholders included.
inline constexpr std::size_t kMaxValueCharacters = kBlockSize - kFixedCharacters;

// True when the first 14 bytes equal the magic, letter case aside.
bool HasMagic(std::string_view fileStart);

// The block for these fields without its NUL fill; may be longer than 4000 characters. An
// empty lap field is written as "None Entered".
std::string ComposeBlock(const TrackInfo& info);

// The fields the reader finds in the first bytes of a file (at most 2000 are looked at;
// a shorter buffer behaves as if padded with spaces). Does not test the magic.
TrackInfo WalkBlock(std::string_view buffer);
// The same walk, assigning into the fields of `info` (keeping the room their strings have).
void WalkBlockInto(std::string_view buffer, TrackInfo& info);

} // namespace pennarow
