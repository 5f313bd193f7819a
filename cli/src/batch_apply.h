// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `set` and `import` write through one journaled batch: each track is planned from the bytes
// read under its lock, so that a field another writer set meanwhile is kept.

#include "output.h"
#include "report.h"

#include <pennarow/field_change.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pennarow::cli {

struct TrackChanges {
    std::filesystem::path file;
    std::vector<FieldChange> changes;
};

struct ApplyOptions {
    std::string command; // for the journal's history
    bool dryRun = false;
    bool force = false;
    bool noJournal = false;
};

// Plans and writes every track, then reports each in the batch's order: failures through
// `report`, --dry-run's changes on `out`. Ticks `report` once per track.
void ApplyChanges(const std::vector<TrackChanges>& tracks, const ApplyOptions& options,
                  Output& out, Report& report);

// Repairs the writes a crash tore (from the journal) and says so on standard error; run
// before any command that writes.
void RecoverAtStart(Report& report);

// The words for a journal that cannot be written, and what --no-journal would do.
std::string JournalFailure(const std::error_code& error);

} // namespace pennarow::cli
