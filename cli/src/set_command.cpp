// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_apply.h"
#include "commands.h"
#include "platform.h"
#include "report.h"
#include "table.h"

#include <pennarow/format.h>
#include <pennarow/value_check.h>

#include <fstream>
#include <sstream>

namespace pennarow::cli {

namespace {

bool EndsWithLower(std::string name, std::string_view suffix) {
    for (char& c : name)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

ApplyOptions ApplyOptionsOf(const JournalOptions& journal, bool dryRun, bool force) {
    ApplyOptions apply;
    apply.command = journal.command;
    apply.noJournal = journal.noJournal;
    apply.dryRun = dryRun;
    apply.force = force;
    return apply;
}

} // namespace

int RunSet(const SetOptions& options, Output& out, Output& err) {
    if (options.check) {
        // The values are the same for every file: checked once, before any is touched.
        bool fine = true;
        for (const FieldChange& change : options.changes) {
            const ValueProblem problem = CheckValue(change.field, change.value);
            if (problem == ValueProblem::None)
                continue;
            const std::string_view key = FieldDefOf(change.field).key;
            err.Write("pennarow-cli: --check: " +
                      ValueProblemText(problem, change.field, key, EscapeControls(change.value),
                                       false) +
                      "\n");
            fine = false;
        }
        if (!fine) {
            err.Write("pennarow-cli: nothing was written\n");
            return 1;
        }
    }
    Report report(err, options.files.size());
    if (!options.dryRun)
        RecoverAtStart(report);
    std::vector<TrackChanges> tracks;
    tracks.reserve(options.files.size());
    for (const std::string& file : options.files)
        tracks.push_back({PathFromText(file), options.changes});
    ApplyChanges(tracks, ApplyOptionsOf(options.journal, options.dryRun, options.force), out,
                 report);
    return report.ExitStatus();
}

int RunImport(const ImportOptions& options, Output& out, Output& err) {
    const std::filesystem::path tablePath = PathFromText(options.table);
    const bool json = EndsWithLower(options.table, ".json");
    if (!json && !EndsWithLower(options.table, ".csv")) {
        err.Write("pennarow-cli: " + EscapeControls(DisplayPath(tablePath)) +
                  ": a table's name ends in .csv or .json, which says how to read it\n");
        return 2;
    }
    std::ifstream in(tablePath, std::ios::binary);
    std::ostringstream text;
    if (in.is_open())
        text << in.rdbuf(); // an empty file sets the fail bit of `text` only
    if (!in.is_open() || in.bad()) {
        Report(err, 0).Fail(tablePath, "cannot be read");
        return 1;
    }
    const Table table = json ? ParseJsonTable(text.str()) : ParseCsvTable(text.str());
    if (!table.error.empty()) {
        Report(err, 0).Fail(tablePath, table.error + "; nothing was written");
        return 1;
    }
    Report report(err, table.rows.size());
    if (!options.dryRun)
        RecoverAtStart(report);
    std::vector<TrackChanges> tracks;
    for (const TableRow& row : table.rows) {
        if (row.changes.empty())
            report.Tick();
        else
            tracks.push_back({PathFromText(row.file), row.changes});
    }
    ApplyChanges(tracks, ApplyOptionsOf(options.journal, options.dryRun, options.force), out,
                 report);
    return report.ExitStatus();
}

} // namespace pennarow::cli
