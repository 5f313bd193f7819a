// SPDX-License-Identifier: GPL-3.0-or-later
#include "limited_text_edit.h"

#include <QMimeData>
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

} // namespace pennarow
