// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/batch_write.h>
#include <pennarow/info_block.h>

#include <algorithm>
#include <utility>

namespace pennarow {

namespace {

struct Pending {
    std::size_t index = 0;
    TrackPlan plan;
    FileIdentity identity;
    std::string before;
    std::optional<TrackLock> lock; // kept from the plan to the write for a one-track batch
};

std::filesystem::path Absolute(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
    return ignored ? file : absolute;
}

JournalTrack ToJournal(const std::filesystem::path& file, const Pending& pending) {
    JournalTrack track;
    track.file = Absolute(file);
    track.identity = pending.identity;
    track.oldBytes = pending.before;
    track.newBytes = pending.plan.bytes;
    track.newLength = pending.plan.length;
    return track;
}

// Locks a track and reads its first bytes; false (with the report filled in) when it cannot go
// on.
bool LockAndRead(const std::filesystem::path& file, std::chrono::milliseconds wait,
                 TrackLock& lock, std::string& bytes, TrackReport& report) {
    TrackLockResult locked = LockTrack(file, wait);
    if (locked.outcome != LockOutcome::Locked) {
        report.outcome =
            locked.outcome == LockOutcome::Busy ? TrackOutcome::Busy : TrackOutcome::Failed;
        report.error = locked.error;
        return false;
    }
    if (const std::error_code error = locked.lock.ReadBlock(bytes)) {
        report.outcome = TrackOutcome::Failed;
        report.error = error;
        return false;
    }
    if (!HasMagic(bytes)) {
        report.outcome = TrackOutcome::NotSupported;
        return false;
    }
    lock = std::move(locked.lock);
    return true;
}

// Plans a track from its bytes; true when it is to be written.
bool PlanTrack(const BatchTrack& track, std::size_t index, const TrackPlanner& plan,
               const std::string& current, TrackPlan& planned, TrackReport& report) {
    report.before = current;
    if (track.expected && *track.expected != current) {
        report.outcome = TrackOutcome::Changed;
        return false;
    }
    planned = plan(index, current);
    report.reason = planned.reason;
    if (planned.verdict == PlanVerdict::Refuse) {
        report.outcome = TrackOutcome::Refused;
        return false;
    }
    if (planned.verdict == PlanVerdict::Leave) {
        report.outcome = TrackOutcome::Left;
        return false;
    }
    return true;
}

} // namespace

BatchResult WriteBatch(std::span<const BatchTrack> tracks, const TrackPlanner& plan,
                       const BatchOptions& options) {
    BatchResult result;
    result.tracks.resize(tracks.size());
    const bool keepLocks = tracks.size() == 1;

    // Every track is planned under its lock from the bytes it holds.
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        TrackLock lock;
        std::string current;
        if (!LockAndRead(tracks[i].file, options.lockWait, lock, current, result.tracks[i]))
            continue;
        Pending next;
        next.index = i;
        if (!PlanTrack(tracks[i], i, plan, current, next.plan, result.tracks[i]))
            continue;
        next.identity = lock.identity();
        next.before = std::move(current);
        if (keepLocks)
            next.lock = std::move(lock);
        pending.push_back(std::move(next));
    }
    if (pending.empty())
        return result;

    // Every old block reaches the disk, with one flush, before any track is written.
    Journal journal;
    JournalEntry entry;
    const bool journaled = options.journal == JournalMode::Required;
    if (journaled) {
        const std::filesystem::path folder =
            options.journalFolder.empty() ? DefaultJournalFolder() : options.journalFolder;
        std::error_code error;
        if (folder.empty()) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        } else {
            Journal::OpenResult opened = Journal::Open(folder);
            error = opened.error;
            journal = std::move(opened.journal);
        }
        if (!error) {
            entry.command = options.command;
            for (const Pending& p : pending)
                entry.tracks.push_back(ToJournal(tracks[p.index].file, p));
            error = journal.Begin(entry);
        }
        if (error) {
            result.outcome = BatchOutcome::JournalFailed;
            result.journalError = error;
            for (const Pending& p : pending)
                result.tracks[p.index].outcome = TrackOutcome::NotWritten;
            return result;
        }
        result.entry = entry.number;
    }

    for (std::size_t n = 0; n < pending.size(); ++n) {
        Pending& p = pending[n];
        TrackReport& report = result.tracks[p.index];
        TrackLock lock;
        if (p.lock) {
            lock = std::move(*p.lock);
        } else {
            std::string current;
            if (!LockAndRead(tracks[p.index].file, options.lockWait, lock, current, report))
                continue;
            // Another writer came between the plan and now: plan again from what it left.
            if (current != p.before || !lock.identity().SameFile(p.identity)) {
                if (!PlanTrack(tracks[p.index], p.index, plan, current, p.plan, report))
                    continue;
                p.identity = lock.identity();
                p.before = std::move(current);
                if (journaled) {
                    entry.tracks[n] = ToJournal(tracks[p.index].file, p);
                    if (const std::error_code error = journal.Amend(entry, n)) {
                        report.outcome = TrackOutcome::NotWritten;
                        report.error = error;
                        continue;
                    }
                }
            }
        }
        if (const std::error_code error = lock.WriteBlock(p.plan.bytes, p.before, p.plan.length)) {
            report.outcome = TrackOutcome::Failed;
            report.error = error;
            continue;
        }
        report.outcome = TrackOutcome::Written;
        report.after = p.plan.bytes;
        if (journaled)
            entry.tracks[n].written = true;
        static_cast<void>(lock.Close());
    }
    if (journaled)
        static_cast<void>(journal.Finish(entry));
    return result;
}

std::string DescribeTrackOutcome(const TrackReport& report) {
    switch (report.outcome) {
    case TrackOutcome::Written:
        return "was written";
    case TrackOutcome::Left:
        return report.reason.empty() ? "was left as it was" : report.reason;
    case TrackOutcome::Refused:
        return report.reason + "; nothing was written";
    case TrackOutcome::Changed:
        return "was changed by another program since it was read; nothing was written";
    case TrackOutcome::NotSupported:
        return "holds no info block (it does not start with #ZQ3INFO|Name|); nothing was written";
    case TrackOutcome::Busy:
        return "is being written by another program (it stayed locked); nothing was written";
    case TrackOutcome::Failed:
        return "cannot be written: " + report.error.message() + "; it is as it was";
    case TrackOutcome::NotWritten:
        return "was not written, since the journal could not be written";
    }
    return {};
}

namespace {

std::string Padded(std::string bytes, std::size_t size) {
    bytes.resize(std::max(bytes.size(), size), '\0');
    return bytes;
}

// What a track's first bytes read as after the entry's write: the new bytes over the old ones.
std::string AfterWrite(const JournalTrack& track) {
    std::string after = track.oldBytes;
    if (after.size() < track.newBytes.size())
        after.resize(track.newBytes.size(), '\0');
    after.replace(0, track.newBytes.size(), track.newBytes);
    if (track.newLength && after.size() > *track.newLength)
        after.resize(static_cast<std::size_t>(*track.newLength));
    return after;
}

TrackPlan RestorePlan(const JournalTrack& track) {
    TrackPlan plan;
    plan.verdict = PlanVerdict::Write;
    plan.bytes = track.oldBytes;
    if (track.identity.length < kBlockSize)
        plan.length = track.identity.length;
    return plan;
}

} // namespace

BatchResult UndoEntry(const JournalEntry& entry, const BatchOptions& options, bool dryRun) {
    std::vector<BatchTrack> tracks;
    std::vector<const JournalTrack*> journaled;
    for (const JournalTrack& track : entry.tracks) {
        if (!track.written && entry.finished)
            continue;
        tracks.push_back({track.file, std::nullopt});
        journaled.push_back(&track);
    }
    const TrackPlanner planner = [&](std::size_t index, std::string_view current) {
        const JournalTrack& track = *journaled[index];
        TrackPlan plan;
        if (current == AfterWrite(track)) {
            plan = RestorePlan(track);
            if (dryRun) {
                plan.verdict = PlanVerdict::Leave;
                plan.reason = "would get back its block from before entry " +
                              std::to_string(entry.number);
            }
        } else if (current == track.oldBytes) {
            plan.reason = "is already as it was before entry " + std::to_string(entry.number);
        } else {
            plan.verdict = PlanVerdict::Refuse;
            plan.reason = "was changed since entry " + std::to_string(entry.number) +
                          " wrote it, so it is left as it is";
        }
        return plan;
    };
    return WriteBatch(tracks, planner, options);
}

RecoveryResult RecoverTornWrites(const std::filesystem::path& journalFolder) {
    RecoveryResult result;
    const std::filesystem::path folder =
        journalFolder.empty() ? DefaultJournalFolder() : journalFolder;
    if (folder.empty() || !std::filesystem::exists(folder))
        return result; // nothing was ever journaled here
    Journal::OpenResult opened = Journal::Open(folder);
    if ((result.error = opened.error))
        return result;
    std::vector<JournalEntry> unfinished;
    if ((result.error = opened.journal.Unfinished(unfinished)) || unfinished.empty())
        return result;

    std::vector<BatchTrack> tracks;
    std::vector<char> wasWritten;
    for (JournalEntry& entry : unfinished) {
        for (JournalTrack& track : entry.tracks) {
            tracks.push_back({track.file, std::nullopt});
            result.tracks.push_back(track);
            result.entries.push_back(entry.number);
            wasWritten.push_back(0);
        }
    }
    const TrackPlanner planner = [&](std::size_t index, std::string_view current) {
        const JournalTrack& track = result.tracks[index];
        const std::string after = AfterWrite(track);
        TrackPlan plan;
        wasWritten[index] = current == after;
        if (current == after || current == track.oldBytes)
            return plan; // whole: not written yet, or written in full
        // Torn: every byte is the old or the new one (a shorter file's growth reads as NULs).
        const std::string oldPadded = Padded(track.oldBytes, current.size());
        const std::string newPadded = Padded(after, current.size());
        bool torn = true;
        for (std::size_t i = 0; torn && i < current.size(); ++i)
            torn = current[i] == oldPadded[i] || current[i] == newPadded[i];
        if (!torn) {
            plan.verdict = PlanVerdict::Refuse;
            plan.reason = "was changed by another program after a write that did not finish, "
                          "so it is left as it is";
            return plan;
        }
        plan = RestorePlan(track);
        return plan;
    };
    BatchOptions options;
    options.command = "recover";
    options.journalFolder = folder;
    BatchResult recovered = WriteBatch(tracks, planner, options);
    result.reports = std::move(recovered.tracks);
    if (recovered.outcome == BatchOutcome::JournalFailed) {
        result.error = recovered.journalError;
        return result;
    }
    // An entry is done with once each of its files was repaired, found whole, or found changed
    // or gone (and reported so); one with a file that could not be looked at is tried again at
    // the next start.
    std::size_t at = 0;
    for (JournalEntry& entry : unfinished) {
        bool settled = true;
        for (JournalTrack& track : entry.tracks) {
            const TrackReport& report = result.reports[at];
            track.written = wasWritten[at] != 0;
            settled = settled && report.outcome != TrackOutcome::Busy &&
                      report.outcome != TrackOutcome::NotWritten &&
                      (report.outcome != TrackOutcome::Failed ||
                       report.error == std::errc::no_such_file_or_directory);
            ++at;
        }
        if (settled)
            static_cast<void>(opened.journal.Finish(entry));
    }
    return result;
}

} // namespace pennarow
