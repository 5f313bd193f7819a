// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts of the window's message boxes.

#include "track_edit.h"

#include <QString>

#include <cstddef>

namespace pennarow {

QString HelpText();
QString AboutText();
QString NotSupportedText();

// The block would take `length` characters, more than fit.
QString TooLongText(std::size_t length);

QString ReadFailedText(const QString& file, const QString& reason);
QString WriteFailedText(const QString& file, const QString& reason);

// Why Save wrote nothing.
QString NoFileSelectedText();
QString NotShownTrackText(const QString& file);
QString NoInfoBlockText(const QString& file);

// The status line after a save: the file's name, and what the checker hand-off said when it
// said anything.
QString SavedStatusText(const QString& fileName, const QString& checker);

// Before a save that would not read back as the boxes show it, or whose values are not what
// their labels ask for (`values`, one line each), or that replaces key text the reader never
// showed (`unread`, a sentence); any part may be empty.
QString SaveWarningText(const std::vector<QString>& values, const ReadBackProblems& problems,
                        const QString& unread = {});

// Save found the file changed since the boxes were filled from it: Reload, Overwrite, Cancel.
QString ChangedOnDiskText(const QString& file);
// Before Reload drops the edits.
QString ReloadConfirmText(const QString& file);
// The file changed while it was shown, and the boxes hold edits: Reload or Cancel.
QString ChangedWhileShownText(const QString& file);
QString ReloadedStatusText(const QString& fileName);
QString StaleStatusText(const QString& fileName);
// Why nothing was saved: the journal of saves cannot be written; Save anyway or Cancel.
QString JournalFailedText(const QString& file, const QString& folder, const QString& reason);
QString BusyText(const QString& file);

// "Undo the last save": the confirmation, and what came of it.
QString UndoSaveText(const QString& file, const QString& when, const QString& command);
QString NothingToUndoText(const QString& file);
QString UndoneStatusText(const QString& fileName);
QString UndoRefusedText(const QString& file, const QString& reason);
QString UndoJournalFailedText(const QString& folder, const QString& reason);

// At start: tracks a save that did not finish had left half-written, now repaired, and those
// left alone.
QString RecoveredText(const std::vector<QString>& repaired, const std::vector<QString>& left);
// Why a field would not read back, as those warnings say it ("a \"|\" in it ends it there").
QString ReadBackWhy(ReadBackReason reason);

// Before something that would drop the boxes' unsaved edits of `file`.
QString UnsavedEditsText(const QString& file);

QString FolderUnreadableText(const QString& folder, const QString& reason);
QString DriveUnreadableText(const QString& drive, const QString& reason);

// What a command line or a drop named could not be opened.
QString PathUnreadableText(const QString& path, const QString& reason);
QString NotInFileListText(const QString& file);

} // namespace pennarow
