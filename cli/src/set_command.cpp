// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "platform.h"
#include "reformat.h"
#include "report.h"
#include "table.h"
#include "table_text.h"
#include "track_walk.h"

#include <pennarow/codepage.h>
#include <pennarow/format.h>
#include <pennarow/set_plan.h>
#include <pennarow/track_file.h>
#include <pennarow/track_reader.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace pennarow::cli {

namespace {

// How many files each outcome had, for the line at the end.
struct Tally {
    std::size_t changed = 0;
    std::size_t unchanged = 0;
    std::size_t refused = 0; // not written, for a reason the message gives
    std::size_t failed = 0;  // could not be read or written
};

std::string Summary(const Tally& tally, bool dryRun) {
    std::string text = std::to_string(tally.changed) + (dryRun ? " to change, " : " changed, ") +
                       std::to_string(tally.unchanged) + " unchanged";
    if (tally.refused != 0)
        text += ", " + std::to_string(tally.refused) + " refused";
    if (tally.failed != 0)
        text += ", " + std::to_string(tally.failed) + " failed";
    if (tally.refused + tally.failed != 0)
        text += " (see above)";
    return text;
}

std::string Quoted(std::string_view utf8) {
    return "\"" + EscapeControls(utf8) + "\"";
}

// What set and import do to each file, and what they counted.
class Applier {
public:
    Applier(const ApplyOptions& options, Output& out, Report& report)
        : options_(options), out_(out), report_(report) {}

    // Reads the track, plans the change and writes it: every field not named is written back
    // with the bytes it was read with. `heldBack`: columns of the table left out by --only,
    // shown when they differ but never applied.
    void Apply(const WalkedFile& file, std::vector<FieldChange> changes,
               const std::vector<FieldChange>& heldBack = {}) {
        const ReadResult& read = file.Read(reader_);
        if (read.outcome == ReadOutcome::NotSupported) {
            Refuse(file, "holds no info block (it does not start with #ZQ3INFO|Name|); nothing "
                         "was written");
            return;
        }
        if (read.outcome == ReadOutcome::ReadFailed) {
            Fail(file, "cannot be read: " + ReasonText(read.error));
            return;
        }
        NoteHeldBack(file, read.info, heldBack);
        if (const std::string cells = Reformatted(read.info, changes); !cells.empty()) {
            Refuse(file, cells + (cells.find(';') == std::string::npos ? " looks" : " look") +
                             " like a spreadsheet's reformatting, not an edit; nothing was "
                             "written (--force writes it; --only COLUMNS applies just those)");
            return;
        }
        const SetPlan plan = PlanSet(read.info, changes, options_.force);
        if (plan.outcome == PlanOutcome::Refused) {
            Refuse(file, DescribeRefusal(plan) + "; nothing was written");
            return;
        }
        if (options_.dryRun) {
            std::string text = EscapeControls(DisplayPath(file.path));
            if (plan.outcome == PlanOutcome::Unchanged) {
                text += ": no change\n";
            } else {
                text += '\n';
                text += DescribeChanges(read.info, plan);
            }
            out_.Write(text);
            ++(plan.outcome == PlanOutcome::Unchanged ? tally_.unchanged : tally_.changed);
            return;
        }
        if (plan.outcome == PlanOutcome::Unchanged) {
            ++tally_.unchanged;
            return;
        }
        Write(file, plan.next);
    }

    // A file that is not done, for a reason of the table's (a row's file name).
    void RefuseRow(const std::filesystem::path& table, const std::string& reason) {
        ++tally_.refused;
        report_.Fail(table, reason);
    }

    // The summary line on standard error, unless --quiet.
    void Finish() {
        out_.Flush();
        if (!options_.quiet)
            report_.Note(Summary(tally_, options_.dryRun));
    }

private:
    void Write(const WalkedFile& file, const TrackInfo& next) {
        const WriteResult written = WriteTrackInfo(file.path, next);
        switch (written.outcome) {
        case WriteOutcome::Written:
            ++tally_.changed;
            break;
        case WriteOutcome::TooLong:
            Refuse(file, "the info block would be " + std::to_string(written.length) +
                             " characters long; it may hold at most 4000; nothing was written");
            break;
        case WriteOutcome::NotSupported:
            Refuse(file, "no longer starts with #ZQ3INFO|Name| (changed since it was read); "
                         "nothing was written");
            break;
        case WriteOutcome::WriteFailed:
            Fail(file, "cannot be written: " + ReasonText(written.error));
            break;
        }
    }

    // The cells that changed only the way a spreadsheet reformats numbers and times, named as
    // `Key "old" -> "new"`; empty when there are none or --force lets them through.
    std::string Reformatted(const TrackInfo& current, const std::vector<FieldChange>& changes) {
        if (options_.force || !options_.detectReformatting)
            return {};
        std::string cells;
        for (const FieldChange& change : changes) {
            const std::string old = DecodeCodePageToUtf8(FieldValue(current, change.field));
            if (!LooksReformatted(old, change.value))
                continue;
            cells += cells.empty() ? "" : "; ";
            cells += std::string(FieldDefOf(change.field).key) + " " + Quoted(old) + " -> " +
                     Quoted(change.value);
        }
        return cells;
    }

    void NoteHeldBack(const WalkedFile& file, const TrackInfo& current,
                      const std::vector<FieldChange>& heldBack) {
        std::string cells;
        for (const FieldChange& change : heldBack) {
            const std::string old = DecodeCodePageToUtf8(FieldValue(current, change.field));
            if (old == change.value)
                continue;
            cells += cells.empty() ? "" : "; ";
            cells += std::string(FieldDefOf(change.field).key) + " " + Quoted(old) + " -> " +
                     Quoted(change.value);
        }
        if (!cells.empty())
            report_.Note("pennarow-cli: " + EscapeControls(DisplayPath(file.path)) +
                         ": not in --only, so left as it is: " + cells);
    }

    void Refuse(const WalkedFile& file, const std::string& reason) {
        ++tally_.refused;
        report_.Fail(file.path, reason);
    }
    void Fail(const WalkedFile& file, const std::string& reason) {
        ++tally_.failed;
        report_.Fail(file.path, reason);
    }

    const ApplyOptions& options_;
    Output& out_;
    Report& report_;
    TrackReader reader_;
    Tally tally_;
};

WalkCallbacks ApplyingCallbacks(Applier& applier, Report& report,
                                const std::vector<FieldChange>& changes,
                                const std::vector<FieldChange>& heldBack) {
    WalkCallbacks callbacks;
    callbacks.folderFailed = [&report](const std::filesystem::path& folder,
                                       const std::error_code& e) {
        report.Fail(folder, "cannot be listed: " + ReasonText(e));
    };
    callbacks.track = [&, changes, heldBack](WalkedFile&& file) {
        applier.Apply(file, changes, heldBack);
        report.Tick();
    };
    return callbacks;
}

bool EndsWithLower(std::string name, std::string_view suffix) {
    for (char& c : name)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The control character a file name holds (NUL included), escaped, or empty: such a name can
// only be a damaged or hostile row, and the part before it may name another file.
std::string ControlInName(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(name[i]);
        if (c < 0x20 || c == 0x7F)
            return EscapeControls(name.substr(i, 1));
        if (c == 0xC2 && i + 1 < name.size() && static_cast<std::uint8_t>(name[i + 1]) <= 0x9F &&
            static_cast<std::uint8_t>(name[i + 1]) >= 0x80)
            return EscapeControls(name.substr(i, 2));
    }
    return {};
}

} // namespace

int RunSet(const SetOptions& options, Output& out, Output& err) {
    Report report(err, 0);
    ApplyOptions apply = options.apply;
    apply.detectReformatting = false; // values typed on the command line are meant as typed
    Applier applier(apply, out, report);
    WalkTracks(options.files, options.recursive,
               ApplyingCallbacks(applier, report, options.changes, {}));
    applier.Finish();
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
    std::ostringstream bytes;
    if (in.is_open())
        bytes << in.rdbuf(); // an empty file sets the fail bit of `bytes` only
    if (!in.is_open() || in.bad()) {
        Report(err, 0).Fail(tablePath, "cannot be read");
        return 1;
    }
    const TableText text = DecodeTableText(bytes.str(), options.encoding);
    if (!text.error.empty()) {
        Report(err, 0).Fail(tablePath, text.error + "; nothing was written");
        return 1;
    }
    const Table table = json ? ParseJsonTable(text.utf8) : ParseCsvTable(text.utf8);
    if (!table.error.empty()) {
        Report(err, 0).Fail(tablePath, table.error + "; nothing was written");
        return 1;
    }
    Report report(err, table.rows.size());
    ApplyOptions apply = options.apply;
    apply.detectReformatting = !options.only.has_value();
    Applier applier(apply, out, report);
    const std::string where = json ? "element " : "line ";
    for (const TableRow& row : table.rows) {
        if (const std::string control = ControlInName(row.file); !control.empty()) {
            applier.RefuseRow(tablePath, where + std::to_string(row.place) +
                                             ": the file name holds the control character " +
                                             control + ", which no file name holds; the row "
                                                       "was passed over");
            report.Tick();
            continue;
        }
        std::vector<FieldChange> changes;
        std::vector<FieldChange> heldBack;
        for (const FieldChange& change : row.changes) {
            const bool applied =
                !options.only || std::find(options.only->begin(), options.only->end(),
                                           change.field) != options.only->end();
            (applied ? changes : heldBack).push_back(change);
        }
        if (!changes.empty() || !heldBack.empty())
            WalkNamedPaths({PathFromText(row.file)}, options.recursive,
                           ApplyingCallbacks(applier, report, changes, heldBack));
    }
    applier.Finish();
    return report.ExitStatus();
}

} // namespace pennarow::cli
