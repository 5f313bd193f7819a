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

QString SaveWarningText(const std::vector<QString>& values, const ReadBackProblems& problems) {
    QString text;
    if (!values.empty()) {
        text = QStringLiteral("These values are not what their labels ask for:\n");
        for (const QString& line : values)
            text += QLatin1Char('\n') + line;
        if (problems.lines.empty())
            return text;
        text += QStringLiteral("\n\n");
    }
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

} // namespace pennarow
