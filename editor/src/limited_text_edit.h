// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A multi-line box with a typing limit: what is typed, pasted or dropped beyond the limit is
// left out, so that no paste can give it a text long enough to stall its layout.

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

} // namespace pennarow
