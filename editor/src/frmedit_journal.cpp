// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps a save from losing anything: the journaled write that compares the file with the
// bytes the boxes came from, noticing a change by another program while the track is shown,
// "Undo the last save", and the repair of half-written tracks at start.

#include <pennarow/frmedit.h>

#include "messages.h"
#include "native_names.h"
#include "track_edit.h"
#include "wait_cursor.h"

#include <pennarow/batch_write.h>
#include <pennarow/block_plan.h>
#include <pennarow/info_block.h>
#include <pennarow/journal.h>
#include <pennarow/track_file.h>

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <array>

namespace pennarow {

namespace {

namespace fs = std::filesystem;

// Lets Ctrl+Z through to "Undo the last save" while no box holds unsaved edits; with edits,
// the box undoes its own typing as always.
class UndoKeyFilter final : public QObject {
public:
    UndoKeyFilter(QObject* parent, std::function<bool()> boxesEdited)
        : QObject(parent), boxesEdited_(std::move(boxesEdited)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && !boxesEdited_()) {
            event->ignore(); // not the box's: the window's shortcut takes it
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> boxesEdited_;
};

fs::path JournalFolder() {
    return DefaultJournalFolder();
}

// The name Qt's watcher can take, or nothing for one it cannot give back byte for byte (a
// name outside the locale's encoding, which the check on activation still covers).
QString WatchableName(const fs::path& file) {
#ifdef _WIN32
    return QString::fromStdWString(file.native());
#else
    const QByteArray native = QByteArray::fromStdString(file.native());
    const QString name = QFile::decodeName(native);
    return QFile::encodeName(name) == native ? name : QString();
#endif
}

std::string Padded(std::string block) {
    block.resize(kBlockSize, '\0');
    return block;
}

} // namespace

void frmEdit::addSaveGuards() {
#ifndef _WIN32
    // On Windows a watch keeps the track's folder open, so that nobody could remove or rename
    // it while the track is shown; there the check when the window is activated does alone.
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this,
            [this] { QTimer::singleShot(0, this, &frmEdit::checkShownTrack); });
#endif

    undoSave_ = new QAction(QStringLiteral("Undo the last save"), this);
    undoSave_->setObjectName(QStringLiteral("actUndoSave"));
    undoSave_->setShortcut(QKeySequence::Undo);
    undoSave_->setShortcutContext(Qt::WindowShortcut);
    connect(undoSave_, &QAction::triggered, this, [this] { undoLastSave(true); });
    addAction(undoSave_);

    auto* filter = new UndoKeyFilter(this, [this] { return edit_->edited(); });
    QAction* menuUndo = new QAction(QStringLiteral("Undo the last save"), this);
    connect(menuUndo, &QAction::triggered, this, [this] { undoLastSave(false); });
    // The boxes' own menus (Undo, Cut, Copy, Paste ...) end with it.
    for (QLineEdit* box : {txtPath, txtName, txtCountry, lblAuthor, txtYear, txtEvent, txtLaps,
                           txtSlot, txtWare, txtLength, txtRLap, txtQLap}) {
        box->installEventFilter(filter);
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this, [box, menuUndo](QPoint at) {
            QMenu* menu = box->createStandardContextMenu();
            menu->addSeparator();
            menu->addAction(menuUndo);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(box->mapToGlobal(at));
        });
    }
    txtMisc->installEventFilter(filter);
    txtMisc->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(txtMisc, &QWidget::customContextMenuRequested, this, [this, menuUndo](QPoint at) {
        QMenu* menu = txtMisc->createStandardContextMenu(at);
        menu->addSeparator();
        menu->addAction(menuUndo);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(txtMisc->mapToGlobal(at));
    });
}

QString frmEdit::UnreadTextLine(const std::string& onDisk) const {
    const std::vector<Field> replaced = UnreadTextReplaced(onDisk, edit_->editedFields());
    if (replaced.empty())
        return {};
    // Each field's box, in field order.
    const std::array<const QWidget*, kFields.size()> boxes{
        txtName, txtCountry, lblAuthor, txtYear,   txtEvent, txtMisc,
        txtLaps, txtSlot,    txtWare,   txtLength, txtRLap,  txtQLap};
    std::vector<std::string> labels;
    for (const Field field : replaced)
        labels.push_back(
            BoxLabelWords(boxes[static_cast<std::size_t>(field)]->objectName()).toStdString());
    return QString::fromStdString(PastReachText(labels));
}

frmEdit::ShownTrackWrite frmEdit::writeShownTrack(const fs::path& trackFilePath,
                                                  TrackInfo& info) {
    writing_ = true;
    const struct Done {
        frmEdit* window;
        ~Done() { window->writing_ = false; }
    } done{this};

    ShownTrackWrite result;
    std::string expected = edit_->block();
    BatchOptions options;
    options.command = "Save";
    for (;;) {
        const std::string block = Padded(ComposeBlock(info));
        const std::vector<BatchTrack> tracks = {{trackFilePath, expected}};
        const BatchResult batch = WriteBatch(
            tracks,
            [&](std::size_t, std::string_view) {
                return TrackPlan{PlanVerdict::Write, block, std::nullopt, {}};
            },
            options);
        const QString file = DisplayName(trackFilePath);
        if (batch.outcome == BatchOutcome::JournalFailed) {
            // A save that cannot be undone is the user's choice, not a surprise.
            if (sink_->ask(this, MessageIcon::Warning,
                           JournalFailedText(file, DisplayName(JournalFolder()),
                                             ReasonText(batch.journalError)),
                           {Answer::SaveAnyway, Answer::Cancel}) != Answer::SaveAnyway)
                return result;
            options.journal = JournalMode::Off;
            continue;
        }
        const TrackReport& track = batch.tracks.front();
        switch (track.outcome) {
        case TrackOutcome::Written:
            result.written = true;
            result.block = track.after;
            return result;
        case TrackOutcome::Changed:
            break;
        case TrackOutcome::NotSupported:
            message(MessageIcon::Information, NoInfoBlockText(file));
            return result;
        case TrackOutcome::Busy:
            message(MessageIcon::Error, BusyText(file));
            return result;
        case TrackOutcome::Failed:
        case TrackOutcome::NotWritten:
        case TrackOutcome::Left:
        case TrackOutcome::Refused:
            message(MessageIcon::Error, WriteFailedText(file, ReasonText(track.error)));
            return result;
        }

        // Another program wrote the file since the boxes were filled from it.
        switch (sink_->ask(this, MessageIcon::Warning, ChangedOnDiskText(file),
                           {Answer::Reload, Answer::Overwrite, Answer::Cancel})) {
        case Answer::Reload:
            if (sink_->ask(this, MessageIcon::Warning, ReloadConfirmText(file),
                           {Answer::Reload, Answer::Cancel}) == Answer::Reload)
                reloadShownTrack();
            return result;
        case Answer::Overwrite: {
            // The edited fields go over the block as it is now; it is checked like any save.
            info = edit_->gatherOver(WalkBlock(track.before));
            if (const std::size_t length = ComposeBlock(info).size(); length > kBlockSize) {
                message(MessageIcon::Error, TooLongText(length));
                return result;
            }
            if (!readBackAccepted(info, track.before))
                return result;
            expected = track.before;
            result.overwrote = true;
            continue;
        }
        default:
            return result;
        }
    }
}

bool frmEdit::reloadShownTrack() {
    std::string block;
    const fs::path file = edit_->file();
    const ReadResult read = ReadTrackInfo(file, &block);
    if (read.outcome != ReadOutcome::Supported)
        return false;
    edit_->show(read.info, edit_->folder(), edit_->name(), std::move(block));
    staleSeen_.clear();
    watchShownTrack();
    return true;
}

void frmEdit::watchShownTrack() {
    if (watcher_ == nullptr)
        return;
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (const QString name = edit_->showsTrack() ? WatchableName(edit_->file()) : QString();
        !name.isEmpty())
        watcher_->addPath(name);
}

void frmEdit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &frmEdit::checkShownTrack);
}

// Says so, before the user types into stale values, when the shown track no longer holds the
// bytes its boxes were filled from. Without edits the boxes simply show the file as it is now.
void frmEdit::checkShownTrack() {
    if (writing_ || !edit_->showsTrack())
        return;
    // A file replaced by a rename is watched anew.
    watchShownTrack();
    std::string block;
    const ReadResult read = ReadTrackInfo(edit_->file(), &block);
    // A file gone or no longer a track is Save's to report.
    if (read.outcome != ReadOutcome::Supported || block == edit_->block() || block == staleSeen_)
        return;
    const QString name = DisplayName(edit_->name());
    if (!edit_->edited()) {
        edit_->show(read.info, edit_->folder(), edit_->name(), std::move(block));
        showStatus(ReloadedStatusText(name));
        return;
    }
    staleSeen_ = block;
    writing_ = true; // no second question while this one is up
    const Answer answer = sink_->ask(this, MessageIcon::Warning,
                                     ChangedWhileShownText(DisplayName(edit_->file())),
                                     {Answer::Reload, Answer::Cancel});
    writing_ = false;
    if (answer == Answer::Reload) {
        reloadShownTrack();
        showStatus(ReloadedStatusText(name));
    } else {
        showStatus(StaleStatusText(name));
    }
}

void frmEdit::undoLastSave(bool fromKey) {
    if (!edit_->showsTrack() || writing_)
        return;
    // Ctrl+Z with unsaved edits belongs to the boxes; from the menu, the edits are asked about.
    if (edit_->edited() && (fromKey || !mayDropEdits()))
        return;
    const fs::path file = edit_->file();
    const QString shown = DisplayName(file);

    std::vector<JournalEntry> entries;
    std::error_code error = std::make_error_code(std::errc::no_such_file_or_directory);
    const fs::path folder = JournalFolder();
    if (!folder.empty() && fs::exists(folder, error)) {
        Journal::OpenResult opened = Journal::Open(folder);
        error = opened.error ? opened.error : opened.journal.Read(entries);
    }
    // The latest entry that wrote this file, whatever wrote it; only this file is undone.
    std::error_code ignored;
    const fs::path absolute = fs::absolute(file, ignored);
    JournalEntry latest;
    for (auto entry = entries.rbegin(); entry != entries.rend() && latest.tracks.empty(); ++entry) {
        for (const JournalTrack& track : entry->tracks) {
            if (track.file == absolute && (track.written || !entry->finished)) {
                latest = *entry;
                latest.tracks = {track};
                break;
            }
        }
    }
    if (latest.tracks.empty()) {
        message(MessageIcon::Information, NothingToUndoText(shown));
        return;
    }
    const QString when = QDateTime::fromSecsSinceEpoch(latest.time, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (sink_->ask(this, MessageIcon::Warning,
                   UndoSaveText(shown, when, QString::fromStdString(latest.command)),
                   {Answer::Undo, Answer::Cancel}) != Answer::Undo)
        return;

    const WaitCursor wait(*this);
    writing_ = true;
    BatchOptions options;
    options.command = "Undo the last save";
    const BatchResult undone = UndoEntry(latest, options);
    writing_ = false;
    if (undone.outcome == BatchOutcome::JournalFailed) {
        message(MessageIcon::Error,
                UndoJournalFailedText(DisplayName(folder), ReasonText(undone.journalError)));
        return;
    }
    const TrackReport& track = undone.tracks.front();
    switch (track.outcome) {
    case TrackOutcome::Written:
        reloadShownTrack();
        showStatus(UndoneStatusText(DisplayName(edit_->name())));
        return;
    case TrackOutcome::Left:
    case TrackOutcome::Refused:
        message(MessageIcon::Information,
                UndoRefusedText(shown, QString::fromStdString(track.reason)));
        return;
    default:
        message(MessageIcon::Error,
                UndoRefusedText(shown, QString::fromStdString(DescribeTrackOutcome(track))));
        return;
    }
}

void frmEdit::recoverTornWrites() {
    const RecoveryResult recovered = RecoverTornWrites();
    std::vector<QString> repaired;
    std::vector<QString> left;
    for (std::size_t i = 0; i < recovered.reports.size(); ++i) {
        const QString file = DisplayName(recovered.tracks[i].file);
        switch (recovered.reports[i].outcome) {
        case TrackOutcome::Written:
            repaired.push_back(file);
            break;
        case TrackOutcome::Left:
            break;
        default:
            left.push_back(file);
            break;
        }
    }
    if (!repaired.empty() || !left.empty())
        message(MessageIcon::Warning, RecoveredText(repaired, left));
    // The shown track may be one of them.
    checkShownTrack();
}

} // namespace pennarow
