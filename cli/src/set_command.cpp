// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "platform.h"
#include "report.h"
#include "table.h"

#include <pennarow/format.h>
#include <pennarow/set_plan.h>
#include <pennarow/track_file.h>

#include <fstream>
#include <sstream>

namespace pennarow::cli {

namespace {

// Reads the track, plans the change and writes it: every field not named is written back
// with the bytes it was read with.
void ApplyToFile(const std::filesystem::path& file, const std::vector<FieldChange>& changes,
                 bool dryRun, bool force, Output& out, Report& report) {
    const ReadResult read = ReadTrackInfo(file);
    if (read.outcome == ReadOutcome::NotSupported) {
        report.Fail(file, "holds no info block (it does not start with #ZQ3INFO|Name|); "
                          "nothing was written");
        return;
    }
    if (read.outcome == ReadOutcome::ReadFailed) {
        report.Fail(file, "cannot be read: " + ReasonText(read.error));
        return;
    }
    const SetPlan plan = PlanSet(read.info, changes, force);
    if (plan.outcome == PlanOutcome::Refused) {
        report.Fail(file, DescribeRefusal(plan) + "; nothing was written");
        return;
    }
    if (dryRun) {
        std::string text = EscapeControls(DisplayPath(file));
        if (plan.outcome == PlanOutcome::Unchanged) {
            text += ": no change\n";
        } else {
            text += '\n';
            text += DescribeChanges(read.info, plan);
        }
        out.Write(text);
        return;
    }
    if (plan.outcome == PlanOutcome::Unchanged)
        return;
    const WriteResult written = WriteTrackInfo(file, plan.next);
    switch (written.outcome) {
    case WriteOutcome::Written:
        break;
    case WriteOutcome::TooLong:
        report.Fail(file, "the info block would be " + std::to_string(written.length) +
                              " characters long; it may hold at most 4000; nothing was written");
        break;
    case WriteOutcome::NotSupported:
        report.Fail(file, "no longer starts with #ZQ3INFO|Name| (changed since it was read); "
                          "nothing was written");
        break;
    case WriteOutcome::WriteFailed:
        report.Fail(file, "cannot be written: " + ReasonText(written.error));
        break;
    }
}

bool EndsWithLower(std::string name, std::string_view suffix) {
    for (char& c : name)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

int RunSet(const SetOptions& options, Output& out, Output& err) {
    Report report(err, options.files.size());
    for (const std::string& file : options.files) {
        ApplyToFile(PathFromText(file), options.changes, options.dryRun, options.force, out,
                    report);
        report.Tick();
    }
    out.Flush();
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
    for (const TableRow& row : table.rows) {
        if (!row.changes.empty())
            ApplyToFile(PathFromText(row.file), row.changes, options.dryRun, options.force, out,
                        report);
        report.Tick();
    }
    out.Flush();
    return report.ExitStatus();
}

} // namespace pennarow::cli
