// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

namespace pennarow {

namespace {

// The system's reason as the last sentence of a message: Windows ends its reasons with a
// period, POSIX systems do not.
QString Sentence(const QString& reason) {
    return reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.');
}

} // namespace

QString HelpText() {
    return QStringLiteral(
        "You just have to select a zq3 track in the file menu and you will then see the data "
        "for this track in the program. Change the data you want to change and then press the "
        "Save button to save the new data to the Track File.");
}

QString AboutText() {
    return QStringLiteral("Pennarow - written by the Pennarow developers, 2026");
}

QString NotSupportedText() {
    return QStringLiteral("This track file is not supported by Pennarow.");
}

QString TooLongText(std::size_t length) {
    // The number keeps the blank that stands for its sign.
    return QStringLiteral("You have used ") + QLatin1Char(' ') + QString::number(length) +
           QStringLiteral(" byts of text, you may not use more then 4000 byts of text");
}

QString ReadFailedText(const QString& file, const QString& reason) {
    return QStringLiteral("Pennarow could not read the track file\n%1\n\n%2")
        .arg(file, Sentence(reason));
}

QString WriteFailedText(const QString& file, const QString& reason) {
    return QStringLiteral("Pennarow could not save the track file\n%1\n\n%2")
        .arg(file, Sentence(reason));
}

QString NoFileSelectedText() {
    return QStringLiteral("Nothing was saved: select a track file in the file list first.");
}

QString NotShownTrackText(const QString& file) {
    return QStringLiteral("Nothing was saved: the boxes do not show the selected file\n%1\n\n"
                          "Click the file to read its track info, then save.")
        .arg(file);
}

QString NoInfoBlockText(const QString& file) {
    return QStringLiteral("Nothing was saved: the file\n%1\nno longer begins with a track info "
                          "block.")
        .arg(file);
}

QString SavedStatusText(const QString& fileName, const QString& checker) {
    const QString saved = QStringLiteral("Saved %1").arg(fileName);
    return checker.isEmpty() ? saved : saved + QStringLiteral(" \u2014 ") + checker;
}

namespace {

QString Why(ReadBackReason reason) {
    switch (reason) {
    case ReadBackReason::HoldsBar:
        return QStringLiteral("a \"|\" in it ends it there");
    case ReadBackReason::AfterBar:
        return QStringLiteral("a \"|\" in a field before it throws the reading off");
    case ReadBackReason::PastReach:
        return QStringLiteral("it lies past character 1000, where reading stops");
    case ReadBackReason::CodePage:
        return QStringLiteral("track files cannot hold some of its characters, which become "
                              "\"?\"");
    case ReadBackReason::Placeholder:
        return QStringLiteral("a lap time of \"None Entered\" reads back empty");
    }
    return {};
}

} // namespace

QString ReadBackWhy(ReadBackReason reason) {
    return Why(reason);
}

QString SaveWarningText(const std::vector<QString>& values, const ReadBackProblems& problems,
                        const QString& unread) {
    QString text = unread.isEmpty() ? QString() : unread + QLatin1Char('.');
    if (!values.empty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("These values are not what their labels ask for:\n");
        for (const QString& line : values)
            text += QLatin1Char('\n') + line;
    }
    if (problems.lines.empty())
        return text;
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    text += QStringLiteral("After this save, Pennarow would read these fields back "
                           "differently from what the boxes show:\n");
    for (const ReadBackLine& line : problems.lines)
        text +=
            QStringLiteral("\n%1: \"%2\" (%3)").arg(line.label, line.readBack, Why(line.reason));
    if (problems.descShrink > 0)
        text += QStringLiteral("\n\nWith %1 characters fewer in %2, every field would read back.")
                    .arg(QString::number(problems.descShrink), problems.descLabel);
    return text;
}

QString UnsavedEditsText(const QString& file) {
    return QStringLiteral("Save the changes to the track file\n%1?").arg(file);
}

QString FolderUnreadableText(const QString& folder, const QString& reason) {
    return QStringLiteral("Pennarow cannot open the folder\n%1\n\n%2")
        .arg(folder, Sentence(reason));
}

QString DriveUnreadableText(const QString& drive, const QString& reason) {
    return QStringLiteral("Pennarow cannot read the drive %1\n\n%2").arg(drive, Sentence(reason));
}

QString PathUnreadableText(const QString& path, const QString& reason) {
    return QStringLiteral("Pennarow cannot open\n%1\n\n%2").arg(path, Sentence(reason));
}

QString NotInFileListText(const QString& file) {
    return QStringLiteral("Pennarow opens track files named *.dat, and this is not one:\n%1")
        .arg(file);
}

QString ChangedOnDiskText(const QString& file) {
    return QStringLiteral(
               "The track file\n%1\nwas changed by another program since it was opened.\n\n"
               "Reload shows it as it is now and drops your edits. Overwrite saves your edits "
               "over it; the fields you did not edit keep what the other program wrote.")
        .arg(file);
}

QString ReloadConfirmText(const QString& file) {
    return QStringLiteral("Drop your edits and show the track file\n%1\nas it is now?").arg(file);
}

QString ChangedWhileShownText(const QString& file) {
    return QStringLiteral("The track file\n%1\nwas changed by another program since it was "
                          "opened, and the boxes hold edits.\n\nReload shows it as it is now "
                          "and drops your edits; Cancel keeps them, and Save will ask again.")
        .arg(file);
}

QString ReloadedStatusText(const QString& fileName) {
    return QStringLiteral("%1 was changed by another program; the boxes show it as it is now")
        .arg(fileName);
}

QString StaleStatusText(const QString& fileName) {
    return QStringLiteral("%1 was changed by another program since it was opened").arg(fileName);
}

QString JournalFailedText(const QString& file, const QString& folder, const QString& reason) {
    return QStringLiteral("Nothing was saved yet: Pennarow keeps the old info block of every "
                          "save in its journal, so that a save can be undone, and the journal "
                          "in\n%2\ncannot be written. %3\n\nSave anyway writes the track file\n"
                          "%1\nwithout a way to undo it.")
        .arg(file, folder, Sentence(reason));
}

QString BusyText(const QString& file) {
    return QStringLiteral("Nothing was saved: another program is writing the track file\n%1\n\n"
                          "Try again in a moment.")
        .arg(file);
}

QString UndoSaveText(const QString& file, const QString& when, const QString& command) {
    return QStringLiteral("Undo the last save of the track file\n%1?\n\nIts info block goes "
                          "back to what it was before that save (%2 UTC, %3).")
        .arg(file, when, command);
}

QString NothingToUndoText(const QString& file) {
    return QStringLiteral("There is no save of the track file\n%1\nto undo.").arg(file);
}

QString UndoneStatusText(const QString& fileName) {
    return QStringLiteral("%1 is back as it was before its last save").arg(fileName);
}

QString UndoRefusedText(const QString& file, const QString& reason) {
    return QStringLiteral("Nothing was undone: the track file\n%1\n%2.").arg(file, reason);
}

QString UndoJournalFailedText(const QString& folder, const QString& reason) {
    return QStringLiteral("Nothing was undone: the journal in\n%1\ncannot be written. %2")
        .arg(folder, Sentence(reason));
}

QString RecoveredText(const std::vector<QString>& repaired, const std::vector<QString>& left) {
    QString text;
    if (!repaired.empty()) {
        text = QStringLiteral("A save that did not finish (a crash, a power cut) had left these "
                              "track files half-written. Their info blocks from before that "
                              "save are back:\n");
        for (const QString& file : repaired)
            text += QLatin1Char('\n') + file;
    }
    if (!left.empty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("A save that did not finish had written these track files, "
                               "and they were changed since or could not be looked at, so "
                               "they are left as they are:\n");
        for (const QString& file : left)
            text += QLatin1Char('\n') + file;
    }
    return text;
}

} // namespace pennarow
