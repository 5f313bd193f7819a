// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "platform.h"
#include "report.h"
#include "track_walk.h"

#include <pennarow/track_file.h>

namespace pennarow::cli {

namespace {

std::string FailureReason(const ReadResult& read) {
    if (read.outcome == ReadOutcome::NotSupported)
        return std::string(kNoBlockReason);
    return "cannot be read: " + ReasonText(read.error);
}

} // namespace

int RunShow(const ShowOptions& options, Output& out, Output& err) {
    // Folders are read as they are walked, so the number of files is not known ahead.
    Report report(err, 0);
    std::size_t shown = 0;
    std::string record; // reused, so that a long listing does not allocate for each file
    if (options.format == Format::Csv) {
        if (options.byteOrderMark || WantsByteOrderMark(out))
            out.Write("\xEF\xBB\xBF");
        out.Write(CsvHeader());
    }
    if (options.format == Format::Json)
        out.Write("[");

    WalkCallbacks callbacks;
    callbacks.folderFailed = [&](const std::filesystem::path& folder, const std::error_code& e) {
        report.Fail(folder, "cannot be listed: " + ReasonText(e));
    };
    callbacks.file = [&](const std::filesystem::path& file) {
        const ReadResult read = ReadTrackInfo(file);
        const std::string name = DisplayPath(file);
        if (read.outcome != ReadOutcome::Supported)
            report.Fail(file, FailureReason(read));
        switch (options.format) {
        case Format::Human:
            if (read.outcome == ReadOutcome::Supported) {
                std::string record = shown++ == 0 ? std::string() : std::string("\n");
                record += HumanRecord(name, read.info);
                out.Write(record);
            }
            break;
        case Format::Csv:
            if (read.outcome == ReadOutcome::Supported)
                out.Write(CsvRow(name, read.info));
            break;
        case Format::Json:
            record.assign(shown++ == 0 ? "\n  " : ",\n  ");
            if (read.outcome == ReadOutcome::Supported)
                AppendJsonRecord(name, read.info, record);
            else
                AppendJsonFailure(name, read.outcome, FailureReason(read), record);
            out.Write(record);
            break;
        }
        report.Tick();
    };
    WalkTracks(options.paths, options.recursive, callbacks);

    if (options.format == Format::Json)
        out.Write(shown == 0 ? "]\n" : "\n]\n");
    out.Flush();
    return report.ExitStatus();
}

} // namespace pennarow::cli
