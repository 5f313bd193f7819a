// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

namespace pennarow {

namespace {

// Pixels of room between the caption's text and the line on either side of it.
constexpr int kCaptionGap = 2;

} // namespace

FrameBox::FrameBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

QRect FrameBox::borderRect() const {
    return rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
}

QRect FrameBox::captionRect() const {
    const QFontMetrics metrics = fontMetrics();
    // The caption starts about one character in, as the labels inside do.
    const int left = metrics.averageCharWidth();
    const int width = metrics.horizontalAdvance(title()) + 2 * kCaptionGap;
    return {left, 0, std::min(width, rect().width() - 2 * left), metrics.height()};
}

void FrameBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect caption = captionRect();
    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(caption));
    // A sunken shade with a one-pixel line is the etched border of a classic frame.
    qDrawShadeRect(&painter, borderRect(), palette(), true, kBorderWidth / 2, 0);
    painter.restore();
    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}

} // namespace pennarow
