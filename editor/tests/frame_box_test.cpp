// SPDX-License-Identifier: GPL-3.0-or-later
// The window's frames: each caption sits on its frame's top border line, and no control inside
// touches a border line or the caption.

#include "frame_box.h"

#include <pennarow/frmedit.h>
#include <pennarow/message_sink.h>

#include <QImage>
#include <QTest>

namespace pennarow {

namespace {

class QuietSink final : public MessageSink {
public:
    void show(QWidget*, MessageIcon, const QString&) override {}
    Answer ask(QWidget*, MessageIcon, const QString&, const std::vector<Answer>&) override {
        return Answer::Cancel;
    }
};

} // namespace

class FrameBoxTest : public QObject {
    Q_OBJECT

private slots:
    void captionSitsOnTheBorder_data();
    void captionSitsOnTheBorder();
};

void FrameBoxTest::captionSitsOnTheBorder_data() {
    QTest::addColumn<QString>("frame");
    for (const char* name : {"frameInfo", "frameData", "frmaeTime", "Frame1"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void FrameBoxTest::captionSitsOnTheBorder() {
    QFETCH(QString, frame);
    QuietSink sink;
    frmEdit w(sink);
    auto* box = w.findChild<FrameBox*>(frame);
    QVERIFY(box != nullptr);
    const QRect border = box->borderRect();
    const QRect caption = box->captionRect();

    // The line runs through the middle of the caption, which is shown whole.
    QVERIFY(qAbs(caption.center().y() - border.top()) <= 1);
    QVERIFY(caption.top() >= 0 && caption.right() < border.right() - FrameBox::kBorderWidth);
    QVERIFY(caption.width() >= box->fontMetrics().horizontalAdvance(box->title()));

    const QRect inside = border.adjusted(FrameBox::kBorderWidth, FrameBox::kBorderWidth,
                                         -FrameBox::kBorderWidth, -FrameBox::kBorderWidth);
    for (auto* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(inside.contains(child->geometry()), qPrintable(child->objectName()));
        QVERIFY2(!caption.intersects(child->geometry()), qPrintable(child->objectName()));
    }

    // Drawn: the line is there beside the caption and left out under its margin.
    QImage image(box->size(), QImage::Format_ARGB32);
    image.fill(box->palette().color(QPalette::Window));
    box->render(&image, {}, {}, QWidget::DrawChildren);
    const QRgb background = box->palette().color(QPalette::Window).rgb();
    QVERIFY(image.pixel(caption.right() + 2, border.top()) != background);
    QCOMPARE(image.pixel(caption.left(), border.top()), background);
    QVERIFY(image.pixel(border.left(), border.center().y()) != background);
}

} // namespace pennarow

QTEST_MAIN(pennarow::FrameBoxTest)
#include "frame_box_test.moc"
