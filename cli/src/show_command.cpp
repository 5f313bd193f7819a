// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "platform.h"
#include "report.h"
#include "track_walk.h"

#include <pennarow/batch_pool.h>
#include <pennarow/track_reader.h>

namespace pennarow::cli {

namespace {

// Files read at once by the threads; their records are then written in the walk's order.
constexpr std::size_t kBatch = 256;

std::string FailureReason(const ReadResult& read) {
    if (read.outcome == ReadOutcome::NotSupported)
        return std::string(kNoBlockReason);
    return "cannot be read: " + ReasonText(read.error);
}

struct Shown {
    std::string record; // the file's text in the chosen format, without a separator
    std::string failure; // why the file has no block, for the message
};

// Reads one file and formats it; runs on any of the threads.
void ShowOne(const WalkedFile& file, Format format, TrackReader& reader, Shown& shown) {
    const ReadResult& read = file.Read(reader);
    shown.record.clear();
    shown.failure.clear();
    const std::string name = DisplayPath(file.path);
    if (read.outcome != ReadOutcome::Supported)
        shown.failure = FailureReason(read);
    switch (format) {
    case Format::Human:
        if (read.outcome == ReadOutcome::Supported)
            shown.record = HumanRecord(name, read.info);
        break;
    case Format::Csv:
        if (read.outcome == ReadOutcome::Supported)
            shown.record = CsvRow(name, read.info);
        break;
    case Format::Json:
        if (read.outcome == ReadOutcome::Supported)
            AppendJsonRecord(name, read.info, shown.record);
        else
            AppendJsonFailure(name, read.outcome, shown.failure, shown.record);
        break;
    }
}

} // namespace

int RunShow(const ShowOptions& options, Output& out, Output& err) {
    // Folders are read as they are walked, so the number of files is not known ahead.
    Report report(err, 0);
    BatchPool pool(options.jobs == 0 ? BatchPool::DefaultThreads() : options.jobs);
    std::vector<TrackReader> readers(pool.threads());
    std::vector<WalkedFile> batch;
    std::vector<Shown> shown(kBatch);
    std::size_t written = 0;
    if (options.format == Format::Csv) {
        if (options.byteOrderMark || WantsByteOrderMark(out))
            out.Write("\xEF\xBB\xBF");
        out.Write(CsvHeader());
    }
    if (options.format == Format::Json)
        out.Write("[");

    const auto writeBatch = [&] {
        pool.Run(batch.size(), [&](std::size_t i, unsigned worker) {
            ShowOne(batch[i], options.format, readers[worker], shown[i]);
        });
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!shown[i].failure.empty())
                report.Fail(batch[i].path, shown[i].failure);
            if (!shown[i].record.empty()) {
                if (options.format == Format::Json)
                    out.Write(written == 0 ? "\n  " : ",\n  ");
                else if (options.format == Format::Human && written != 0)
                    out.Write("\n");
                out.Write(shown[i].record);
                ++written;
            }
            report.Tick();
        }
        batch.clear();
    };

    WalkCallbacks callbacks;
    callbacks.folderFailed = [&](const std::filesystem::path& folder, const std::error_code& e) {
        writeBatch(); // the messages keep the walk's order
        report.Fail(folder, "cannot be listed: " + ReasonText(e));
    };
    callbacks.track = [&](WalkedFile&& file) {
        batch.push_back(std::move(file));
        if (batch.size() == kBatch)
            writeBatch();
    };
    WalkTracks(options.paths, options.recursive, callbacks);
    writeBatch();

    if (options.format == Format::Json)
        out.Write(written == 0 ? "]\n" : "\n]\n");
    out.Flush();
    return report.ExitStatus();
}

} // namespace pennarow::cli
