// SPDX-License-Identifier: GPL-3.0-or-later
// The window's widgets, built from the control table: their kinds, places, captions, typing
// limits, font and focus order, and where the window first shows.

#include <pennarow/frmedit.h>

#include "control_table.h"
#include "frame_box.h"
#include "limited_text_edit.h"
#include "track_edit.h"

#include <pennarow/info_block.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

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
    setFixedSize(px(kClientWidthTwips), px(kClientHeightTwips));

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
                auto* box = new QLineEdit(container);
                if (c.limit > 0)
                    box->setMaxLength(c.limit);
                box->setReadOnly(c.readOnly);
                control = box;
            }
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

    QWidget* previous = nullptr;
    for (std::string_view name : FocusOrder()) {
        QWidget* next = made.value(Name(name));
        if (previous != nullptr)
            setTabOrder(previous, next);
        previous = next;
    }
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
}

void frmEdit::createTrackEdit() {
    FieldBoxes boxes;
    boxes.lines = {txtName, txtCountry, lblAuthor, txtYear,   txtEvent, nullptr,
                   txtLaps, txtSlot,    txtWare,   txtLength, txtRLap,  txtQLap};
    boxes.misc = txtMisc;
    edit_ = std::make_unique<TrackEdit>(boxes, [this](bool edited) { setWindowModified(edited); });
}

void frmEdit::setVisible(bool visible) {
    const bool firstShow = visible && !centred_ && isWindow();
    const QScreen* shownOn = screen();
    if (firstShow && shownOn != nullptr)
        move(shownOn->availableGeometry().center() - rect().center());
    QWidget::setVisible(visible);
    // Once the frame is known, it is the frame that stands at the centre.
    if (firstShow && shownOn != nullptr) {
        centred_ = true;
        const QRect frame = frameGeometry();
        if (frame.size() != size())
            move(pos() + shownOn->availableGeometry().center() - frame.center());
    }
}

} // namespace pennarow
