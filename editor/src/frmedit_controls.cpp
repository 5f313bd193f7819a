// SPDX-License-Identifier: GPL-3.0-or-later
// The window's widgets, built from the control table: their kinds, places, captions, typing
// limits, font, focus order and names for screen readers; how they follow the window's size,
// scroll when it is smaller than the table, and where the window first shows.

#include <pennarow/frmedit.h>

#include "control_table.h"
#include "frame_box.h"
#include "limited_text_edit.h"
#include "track_edit.h"
#include "window_layout.h"

#include <pennarow/info_block.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace pennarow {

namespace {

QString Name(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The largest font size, in points so that it scales with the screen's DPI as the twips do,
// at which every caption fits the room the control table gives it; the system's font decides
// (DejaVu Sans needs 7.5 points, narrower fonts get 8).
constexpr double kLargestPointSize = 8.0;
constexpr double kSmallestPointSize = 6.5;

bool CaptionsFit(const QFont& font, double dpi) {
    const QFontMetrics metrics(font);
    constexpr int kButtonPadding = 8; // pixels of frame and margin around a button's caption
    for (const ControlDef& c : ControlTable()) {
        if (c.kind != ControlKind::Label && c.kind != ControlKind::Button)
            continue;
        QString caption = Name(c.caption);
        caption.remove(QLatin1Char('&'));
        const int padding = c.kind == ControlKind::Button ? kButtonPadding : 0;
        if (metrics.horizontalAdvance(caption) + padding > TwipsToPixels(CaptionRoomTwips(c), dpi))
            return false;
    }
    return true;
}

QFont CaptionFont(QFont font, double dpi) {
    // The fit depends on the font and the DPI alone; a later window reuses it.
    static QString fittedKey;
    static double fittedSize = 0;
    const QString key = font.key() + QLatin1Char('@') + QString::number(dpi);
    if (key != fittedKey) {
        fittedSize = kSmallestPointSize;
        for (double size = kLargestPointSize; size > kSmallestPointSize; size -= 0.5) {
            font.setPointSizeF(size);
            if (CaptionsFit(font, dpi)) {
                fittedSize = size;
                break;
            }
        }
        fittedKey = key;
    }
    font.setPointSizeF(fittedSize);
    return font;
}

} // namespace

void frmEdit::createControls() {
    const double dpi = screen() != nullptr ? screen()->logicalDotsPerInch() : 96.0;
    setFont(CaptionFont(font(), dpi));
    const auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };
    tableSize_ = QSize(px(kClientWidthTwips), px(kClientHeightTwips));
    resize(tableSize_);
    setMinimumSize(tableSize_);

    QHash<QString, QWidget*> made;
    for (const ControlDef& c : ControlTable()) {
        QWidget* container = c.container.empty() ? this : made.value(Name(c.container));
        const QString caption = Name(c.caption);
        QWidget* control = nullptr;
        switch (c.kind) {
        case ControlKind::FileList:
        case ControlKind::FolderList:
            control = new QListWidget(container);
            break;
        case ControlKind::DriveList:
            control = new QComboBox(container);
            break;
        case ControlKind::Button: {
            auto* button = new QPushButton(caption, container);
            button->setAutoDefault(false);
            button->setDefault(false);
            control = button;
            break;
        }
        case ControlKind::Frame:
            control = new FrameBox(caption, container);
            break;
        case ControlKind::Label: {
            auto* label = new QLabel(caption, container);
            label->setTextFormat(Qt::PlainText);
            control = label;
            break;
        }
        case ControlKind::TextBox:
            if (c.multiLine) {
                // As much as a block can ever hold: more could never be saved.
                auto* box =
                    new LimitedPlainTextEdit(static_cast<int>(kMaxValueCharacters), container);
                box->setTabChangesFocus(true);
                control = box;
            } else {
                auto* box = new LimitedLineEdit(c.limit, container);
                box->setReadOnly(c.readOnly);
                if (c.readOnly) {
                    // The dialog's own colour behind the text, as read-only boxes have on
                    // Windows; the text can still be selected and copied.
                    QPalette palette = box->palette();
                    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
                    box->setPalette(palette);
                }
                control = box;
            }
            // A screen reader names a box by the label above it.
            control->setAccessibleName(BoxLabelCaption(Name(c.name)));
            break;
        }
        control->setObjectName(Name(c.name));
        control->setGeometry(px(c.left), px(c.top), px(c.width), px(c.height));
        // Every label but lblSlot takes the size of its caption.
        if (c.kind == ControlKind::Label && c.name != "lblSlot")
            control->resize(control->sizeHint());
        made.insert(control->objectName(), control);
    }

    const auto find = [&made](auto*& member, const char* name) {
        member = qobject_cast<std::remove_reference_t<decltype(member)>>(
            made.value(QString::fromLatin1(name)));
        Q_ASSERT(member != nullptr);
    };
    find(File1, "File1");
    find(Dir1, "Dir1");
    find(Drive1, "Drive1");
    find(cmdExit, "cmdExit");
    find(cmdSave, "cmdSave");
    find(cmdAbout, "cmdAbout");
    find(cmdHelp, "cmdHelp");
    find(txtPath, "txtPath");
    find(txtName, "txtName");
    find(txtCountry, "txtCountry");
    find(txtLaps, "txtLaps");
    find(txtLength, "txtLength");
    find(txtWare, "txtWare");
    find(txtQLap, "txtQLap");
    find(txtRLap, "txtRLap");
    find(txtYear, "txtYear");
    find(txtEvent, "txtEvent");
    find(txtSlot, "txtSlot");
    find(lblAuthor, "lblAuthor");
    find(txtMisc, "txtMisc");

    // The status line takes the room beside Lap Time, below the other two frames, so the
    // window keeps the control table's size.
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblStatus->setGeometry(px(kStatusLeftTwips), px(kStatusTopTwips), px(kStatusWidthTwips),
                           px(kStatusHeightTwips));
    File1->setAccessibleName(QStringLiteral("Track files"));
    // Every row is one line of text: the list need not measure each name to lay itself out.
    File1->setUniformItemSizes(true);
    Dir1->setUniformItemSizes(true);
    Dir1->setAccessibleName(QStringLiteral("Folders"));
    Drive1->setAccessibleName(QStringLiteral("Drive"));

    // Only on a screen too small for the table.
    scrollHorizontal_ = new QScrollBar(Qt::Horizontal, this);
    scrollHorizontal_->setObjectName(QStringLiteral("scrollHorizontal"));
    scrollVertical_ = new QScrollBar(Qt::Vertical, this);
    scrollVertical_->setObjectName(QStringLiteral("scrollVertical"));
    for (QScrollBar* bar : {scrollHorizontal_, scrollVertical_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }

    QWidget* previous = nullptr;
    for (std::string_view name : FocusOrder()) {
        QWidget* next = made.value(Name(name));
        if (previous != nullptr)
            setTabOrder(previous, next);
        previous = next;
    }
}

void frmEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmEdit::layoutControls() {
    // Scroll bars only where the window is smaller than the table; each takes room from the
    // other direction.
    const int barWidth = scrollVertical_->sizeHint().width();
    const int barHeight = scrollHorizontal_->sizeHint().height();
    int shownWidth = width();
    int shownHeight = height();
    bool horizontal = shownWidth < tableSize_.width();
    bool vertical = shownHeight < tableSize_.height();
    if (vertical)
        shownWidth -= barWidth;
    if (horizontal)
        shownHeight -= barHeight;
    if (!horizontal && shownWidth < tableSize_.width()) {
        horizontal = true;
        shownHeight -= barHeight;
    }
    if (!vertical && shownHeight < tableSize_.height()) {
        vertical = true;
        shownWidth -= barWidth;
    }
    const QSize content(std::max(shownWidth, tableSize_.width()),
                        std::max(shownHeight, tableSize_.height()));
    {
        const QSignalBlocker blockH(scrollHorizontal_);
        const QSignalBlocker blockV(scrollVertical_);
        scrollHorizontal_->setRange(0, content.width() - shownWidth);
        scrollHorizontal_->setPageStep(std::max(shownWidth, 1));
        scrollVertical_->setRange(0, content.height() - shownHeight);
        scrollVertical_->setPageStep(std::max(shownHeight, 1));
        scrollHorizontal_->setGeometry(0, height() - barHeight, shownWidth, barHeight);
        scrollVertical_->setGeometry(width() - barWidth, 0, barWidth, shownHeight);
    }
    scrollHorizontal_->setVisible(horizontal);
    scrollVertical_->setVisible(vertical);
    const QPoint offset(horizontal ? scrollHorizontal_->value() : 0,
                        vertical ? scrollVertical_->value() : 0);

    const double dpi = screen() != nullptr ? screen()->logicalDotsPerInch() : 96.0;
    const auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };
    const int extraWidth = content.width() - tableSize_.width();
    const int extraHeight = content.height() - tableSize_.height();
    const auto place = [&](QWidget* control, const ControlDef& c, PixelRect base) {
        const Growth container = c.container.empty() ? Growth{} : GrowthOf(c.container);
        PixelRect r = Grown(base, GrowthOf(c.name), container, extraWidth, extraHeight);
        // Every label but lblSlot keeps the size of its caption.
        if (c.kind == ControlKind::Label && c.name != "lblSlot") {
            r.width = control->width();
            r.height = control->height();
        }
        if (c.container.empty()) {
            r.left -= offset.x();
            r.top -= offset.y();
        }
        control->setGeometry(r.left, r.top, r.width, r.height);
    };
    for (const ControlDef& c : ControlTable()) {
        if (QWidget* control = findChild<QWidget*>(Name(c.name)))
            place(control, c, {px(c.left), px(c.top), px(c.width), px(c.height)});
    }
    const ControlDef status{"lblStatus", ControlKind::TextBox, "", 0, 0, 0, 0, {}};
    place(lblStatus, status,
          {px(kStatusLeftTwips), px(kStatusTopTwips), px(kStatusWidthTwips),
           px(kStatusHeightTwips)});
    scrollHorizontal_->raise();
    scrollVertical_->raise();
}

void frmEdit::App_FocusChanged(QWidget*, QWidget* now) {
    if (now != nullptr && isAncestorOf(now))
        scrollIntoView(now);
}

void frmEdit::scrollIntoView(QWidget* widget) {
    if (!scrollHorizontal_->isVisible() && !scrollVertical_->isVisible())
        return;
    const QRect shown(0, 0, scrollVertical_->isVisible() ? scrollVertical_->x() : width(),
                      scrollHorizontal_->isVisible() ? scrollHorizontal_->y() : height());
    const QRect at(widget->mapTo(this, QPoint(0, 0)), widget->size());
    // The least scrolling that shows it, its top-left corner first when it is the larger.
    const auto scroll = [](QScrollBar* bar, int start, int end, int shownStart, int shownEnd) {
        if (!bar->isVisible())
            return;
        int by = 0;
        if (end > shownEnd)
            by = end - shownEnd;
        if (start - by < shownStart)
            by = start - shownStart;
        bar->setValue(bar->value() + by);
    };
    scroll(scrollHorizontal_, at.left(), at.right(), shown.left(), shown.right());
    scroll(scrollVertical_, at.top(), at.bottom(), shown.top(), shown.bottom());
}

void frmEdit::fitToScreen(const QRect& available) {
    const QSize frame = frameGeometry().size() - size();
    const QSize room = available.size() - frame;
    setMinimumSize(std::min(tableSize_.width(), room.width()),
                   std::min(tableSize_.height(), room.height()));
    QSize fitted(std::min(width(), room.width()), std::min(height(), room.height()));
    // Room for the one scroll bar, where the screen has it, spares the other.
    const int barWidth = scrollVertical_->sizeHint().width();
    const int barHeight = scrollHorizontal_->sizeHint().height();
    if (fitted.height() < tableSize_.height() && fitted.width() == tableSize_.width())
        fitted.setWidth(std::min(tableSize_.width() + barWidth, room.width()));
    if (fitted.width() < tableSize_.width() && fitted.height() == tableSize_.height())
        fitted.setHeight(std::min(tableSize_.height() + barHeight, room.height()));
    if (fitted != size())
        resize(fitted);
    // The whole frame on the screen, its top-left corner first.
    const QRect frameNow = frameGeometry();
    QPoint shift(0, 0);
    if (frameNow.right() > available.right())
        shift.rx() = available.right() - frameNow.right();
    if (frameNow.bottom() > available.bottom())
        shift.ry() = available.bottom() - frameNow.bottom();
    if (frameNow.left() + shift.x() < available.left())
        shift.rx() = available.left() - frameNow.left();
    if (frameNow.top() + shift.y() < available.top())
        shift.ry() = available.top() - frameNow.top();
    if (!shift.isNull())
        move(pos() + shift);
}

void frmEdit::createShortcuts() {
    const auto add = [this](QKeySequence keys, auto handler) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_S), &frmEdit::cmdSave_Click);
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), &frmEdit::cmdExit_Click);
    add(QKeySequence(Qt::CTRL | Qt::Key_W), &frmEdit::cmdExit_Click);
    add(QKeySequence(Qt::Key_F1), &frmEdit::cmdHelp_Click);
    add(QKeySequence(Qt::Key_F5), &frmEdit::reread);
    add(QKeySequence(Qt::CTRL | Qt::Key_O), &frmEdit::openChosenFile);
    // Ctrl+T, the table of the listed folder, is File1's own action (createPackAction).
}

void frmEdit::connectControls() {
    connect(Drive1, &QComboBox::currentIndexChanged, this, &frmEdit::Drive1_Change);
    connect(Dir1, &QListWidget::itemActivated, this, &frmEdit::Dir1_Activated);
    connect(File1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmEdit::File1_SelectionChanged);
    connect(File1, &QListWidget::itemClicked, this, &frmEdit::File1_ItemClicked);
    File1->viewport()->installEventFilter(this);
    connect(cmdSave, &QPushButton::clicked, this, &frmEdit::cmdSave_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmEdit::cmdHelp_Click);
    connect(cmdAbout, &QPushButton::clicked, this, &frmEdit::cmdAbout_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmEdit::cmdExit_Click);
    connect(scrollHorizontal_, &QScrollBar::valueChanged, this, &frmEdit::layoutControls);
    connect(scrollVertical_, &QScrollBar::valueChanged, this, &frmEdit::layoutControls);
    connect(qApp, &QApplication::focusChanged, this, &frmEdit::App_FocusChanged);
}

void frmEdit::createTrackEdit() {
    // Every single-line box is made as one.
    const auto line = [](QLineEdit* box) { return static_cast<LimitedLineEdit*>(box); };
    FieldBoxes boxes;
    boxes.lines = {line(txtName),  line(txtCountry), line(lblAuthor), line(txtYear),
                   line(txtEvent), nullptr,          line(txtLaps),   line(txtSlot),
                   line(txtWare),  line(txtLength),  line(txtRLap),   line(txtQLap)};
    boxes.misc = txtMisc;
    edit_ = std::make_unique<TrackEdit>(boxes, [this](bool edited) { setWindowModified(edited); });
}

void frmEdit::setVisible(bool visible) {
    const bool firstShow = visible && !shown_ && isWindow();
    const bool centre = firstShow && !centred_;
    const QScreen* shownOn = screen();
    if (firstShow && shownOn != nullptr)
        fitToScreen(shownOn->availableGeometry());
    if (centre && shownOn != nullptr)
        move(shownOn->availableGeometry().center() - rect().center());
    QWidget::setVisible(visible);
    if (firstShow && shownOn != nullptr) {
        shown_ = true;
        // Once the frame is known, it is the frame that must fit and stand at the centre.
        fitToScreen(shownOn->availableGeometry());
        centred_ = true;
        const QRect frame = frameGeometry();
        if (centre && frame.size() != size())
            move(pos() + shownOn->availableGeometry().center() - frame.center());
    }
}

bool frmEdit::restorePlacement(const QByteArray& geometry) {
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        return false;
    centred_ = true;
    return true;
}

} // namespace pennarow
