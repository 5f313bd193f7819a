// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Boxes with a typing limit. The multi-line one leaves out what is typed, pasted or dropped
// beyond its limit, so that no paste can give it a text long enough to stall its layout. The
// single-line one binds typing only: a longer value the program puts in (read from a file) is
// shown whole, so that what the box shows is what the file holds, and marked by a tooltip
// that gives its length, until an edit brings it within the limit.

#include <QLineEdit>
#include <QPlainTextEdit>

namespace pennarow {

class LimitedPlainTextEdit final : public QPlainTextEdit {
public:
    LimitedPlainTextEdit(int limit, QWidget* parent);
    int maxLength() const { return limit_; }

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    int length() const;
    void trimExcess();

    int limit_;
    int insertedEnd_ = 0; // where the latest change of the text ended
};

class LimitedLineEdit final : public QLineEdit {
public:
    // `limit` 0: none.
    LimitedLineEdit(int limit, QWidget* parent);
    int typingLimit() const { return limit_; }
    // Shows `text` whole, however long, with the cursor at its start.
    void showValue(const QString& text);

private:
    void followText();

    int limit_;
};

} // namespace pennarow
