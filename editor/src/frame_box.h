// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A frame drawn as the control table means it: the caption sits on the top border line, which
// runs through the middle of the caption's text, and the places of the controls inside count
// from the frame's outer top-left corner. QGroupBox's own look puts the title above its
// border, which then runs through the first row of the table's labels.

#include <QGroupBox>

namespace pennarow {

class FrameBox final : public QGroupBox {
    Q_OBJECT

public:
    explicit FrameBox(const QString& caption, QWidget* parent = nullptr);

    // An etched line, a dark and a light one, drawn inside borderRect().
    static constexpr int kBorderWidth = 2;

    // Where the border is drawn: the whole frame below half the caption's height.
    QRect borderRect() const;
    // Where the caption is drawn, with a little room on either side that the line leaves out.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pennarow
