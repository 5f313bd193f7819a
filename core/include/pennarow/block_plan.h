// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The plan of `set`, `import` or a table Save for one track, made from its first bytes as the
// batch write read them under the track's lock: the save plan for the fields the reader finds
// there, and what the batch is to write.

#include <pennarow/batch_write.h>
#include <pennarow/field_change.h>
#include <pennarow/set_plan.h>
#include <pennarow/track_info.h>

#include <string>
#include <string_view>
#include <vector>

namespace pennarow {

struct BlockPlan {
    TrackInfo current; // the fields as read from the bytes
    SetPlan plan;
    TrackPlan write; // Write with the whole new block, Leave when unchanged, Refuse with words
};

// Unless `force`, a plan that would write over key text the reader cannot reach (fields the
// changes do not name whose key lies past position 1000) is refused with PastReachText.
BlockPlan PlanBlock(std::string_view current, const std::vector<FieldChange>& changes,
                    bool force);

// The fields of KeysPastReach that a save replaces without their being edited.
std::vector<Field> UnreadTextReplaced(std::string_view current, const std::vector<Field>& edited);

// "LengthMeters and LapRecord lie past character 1000 in the file and cannot be read; saving
// replaces them", with the names given (the window passes its labels).
std::string PastReachText(const std::vector<std::string>& names);

} // namespace pennarow
