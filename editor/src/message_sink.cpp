// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/message_sink.h>

#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace pennarow {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The box owns the button it returns. The role only steers where the platform places the button,
// so several answers can share AcceptRole; ask() tells them apart by pointer. An answer outside
// the cases adds no button and gives nullptr.
QPushButton* AddButton(QMessageBox& box, Answer answer) {
    switch (answer) {
    // Access keys of their own: the platform's texts for Save and Discard have none.
    case Answer::Save:
        return box.addButton(QStringLiteral("&Save"), QMessageBox::AcceptRole);
    case Answer::SaveAnyway:
        return box.addButton(QStringLiteral("Save &anyway"), QMessageBox::AcceptRole);
    case Answer::Discard:
        return box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    case Answer::Reload:
        return box.addButton(QStringLiteral("&Reload"), QMessageBox::ResetRole);
    case Answer::Overwrite:
        return box.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
    case Answer::Undo:
        return box.addButton(QStringLiteral("&Undo"), QMessageBox::AcceptRole);
    case Answer::Cancel:
        return box.addButton(QMessageBox::Cancel);
    }
    return nullptr;
}

} // namespace

void MessageBoxSink::show(QWidget* parent, MessageIcon icon, const QString& text) {
    QMessageBox box(BoxIcon(icon), QString::fromLatin1(kCaption), text, QMessageBox::Ok, parent);
    // Runs a nested event loop until the box is closed, so timers and other events of the
    // application still get handled meanwhile.
    box.exec();
}

Answer MessageBoxSink::ask(QWidget* parent, MessageIcon icon, const QString& text,
                           const std::vector<Answer>& answers) {
    QMessageBox box(BoxIcon(icon), QString::fromLatin1(kCaption), text, QMessageBox::NoButton,
                    parent);
    std::map<QAbstractButton*, Answer> chosen;
    for (Answer answer : answers) {
        QPushButton* button = AddButton(box, answer);
        chosen[button] = answer;
        // Cancel takes both Enter and Escape, wherever it stands in the list: with {Reload,
        // Overwrite, Cancel}, pressing Enter straight away returns Cancel and overwrites nothing.
        if (answer == Answer::Cancel) {
            box.setDefaultButton(button);
            box.setEscapeButton(button);
        }
    }
    box.exec();
    // A box closed without a button known to the map counts as Cancel, even if Cancel was not
    // among the answers, so callers must treat Cancel as a possible result.
    const auto found = chosen.find(box.clickedButton());
    return found == chosen.end() ? Answer::Cancel : found->second;
}

} // namespace pennarow
