// SPDX-License-Identifier: GPL-3.0-or-later
#include "limited_text_edit.h"

#include <QMimeData>

#include <algorithm>
#include <QTextBlock>
#include <QTextCursor>

namespace pennarow {

LimitedPlainTextEdit::LimitedPlainTextEdit(int limit, QWidget* parent)
    : QPlainTextEdit(parent), limit_(limit) {
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { insertedEnd_ = position + added; });
    // Typing and input methods come one piece at a time; a piece past the limit is taken off
    // again once the change is complete.
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedPlainTextEdit::trimExcess);
}

int LimitedPlainTextEdit::length() const {
    return document()->characterCount() - 1; // the document's closing paragraph separator
}

void LimitedPlainTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    const int room = limit_ - (length() - (cursor.selectionEnd() - cursor.selectionStart()));
    QString text = source->text();
    if (text.size() > room) {
        qsizetype keep = room > 0 ? room : 0;
        // Never half a surrogate pair.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
    }
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void LimitedPlainTextEdit::trimExcess() {
    const int excess = length() - limit_;
    if (excess <= 0)
        return;
    const int end = qBound(excess, insertedEnd_, length());
    QTextCursor cursor(document());
    cursor.setPosition(end - excess);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

LimitedLineEdit::LimitedLineEdit(int limit, QWidget* parent) : QLineEdit(parent), limit_(limit) {
    if (limit_ > 0)
        setMaxLength(limit_);
    connect(this, &QLineEdit::textChanged, this, &LimitedLineEdit::followText);
}

void LimitedLineEdit::showValue(const QString& text) {
    if (limit_ > 0)
        setMaxLength(std::max<int>(limit_, static_cast<int>(text.size())));
    setText(text);
    followText(); // also when the text was already there
    setCursorPosition(0);
}

void LimitedLineEdit::followText() {
    if (limit_ <= 0)
        return;
    // The room shrinks with the text and never grows past the limit by typing.
    const int length = static_cast<int>(text().size());
    const int room = std::max(limit_, length);
    if (room < maxLength())
        setMaxLength(room);
    const QString mark =
        length > limit_
            ? QStringLiteral("Shown whole: this value has %1 characters; typing in this box "
                             "stops at %2.")
                  .arg(length)
                  .arg(limit_)
            : QString();
    setToolTip(mark);
    setAccessibleDescription(mark);
}

} // namespace pennarow
