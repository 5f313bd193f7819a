// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A save of many tracks at once (the pack window's Save), decided before anything is written:
// for each file the fields to write, or why it is refused, and what would not read back; and
// the summary the user is shown afterwards. Pure; no file is touched.

#include <pennarow/field_change.h>
#include <pennarow/read_back.h>
#include <pennarow/set_plan.h>
#include <pennarow/track_info.h>
#include <pennarow/value_check.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pennarow {

struct PackFilePlan {
    // The edited fields replace the file's, every other field keeps its bytes. Characters the
    // code page lacks and bars are let through (the user is asked first, with readBack), a
    // block over 4000 characters is refused.
    SetPlan plan;
    // What would not read back as typed, for Write: code-page losses, bars, fields past the
    // reader's reach. A lap time typed as "None Entered" is meant to read back empty and is
    // not listed.
    ReadBackReport readBack;
    // For Write: the edited values that are not what their labels ask for (Laps 3-126, ...).
    std::vector<ValueWarning> values;

    // Whether the user is to be asked before this file is written.
    bool warns() const { return !readBack.readsBack() || !values.empty(); }
};

PackFilePlan PlanPackFile(const TrackInfo& current, const std::vector<FieldChange>& changes);

// How one file of a save ended.
enum class PackFileResult { Saved, Unchanged, Refused };

struct PackFileOutcome {
    std::string file; // as shown, UTF-8
    PackFileResult result = PackFileResult::Refused;
    std::string reason; // for Refused: why, in words
};

// "27 saved, 2 unchanged, 1 refused: a.dat (why); b.dat (why)". Counts of nothing are left
// out; a save with no file at all gives "Nothing to save". `done` is the word for Saved (an
// undo says "undone").
std::string PackSaveSummary(const std::vector<PackFileOutcome>& outcomes,
                            std::string_view done = "saved");

} // namespace pennarow
