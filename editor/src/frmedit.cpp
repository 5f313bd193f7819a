#include <pennarow/frmedit.h>

#include "box_text.h"
#include "control_table.h"
#include "drive_list.h"
#include "folder_listing.h"
#include "messages.h"
#include "native_names.h"
#include "wait_cursor.h"

#include <pennarow/checker.h>
#include <pennarow/track_file.h>
#include <pennarow/paths.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>

#include <vector>

namespace pennarow {

namespace {

namespace fs = std::filesystem;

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
    for (double size = kLargestPointSize; size > kSmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        if (CaptionsFit(font, dpi))
            return font;
    }
    font.setPointSizeF(kSmallestPointSize);
    return font;
}

fs::path JoinTrackPath(const fs::path& folder, const fs::path& name) {
    return JoinFolderAndName(folder.native(), name.native());
}

fs::path DefaultRoot() {
#ifdef _WIN32
    return PathFromText(QDir::rootPath());
#else
    return "/";
#endif
}

QString FolderText(const fs::path& folder) {
    return DisplayName(folder);
}

} // namespace

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                         Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

frmEdit::frmEdit(QWidget* parent)
    : QWidget(parent, kWindowFlags), ownSink_(std::make_unique<MessageBoxSink>()),
      sink_(ownSink_.get()) {
    init();
}

frmEdit::frmEdit(MessageSink& sink, QWidget* parent) : QWidget(parent, kWindowFlags), sink_(&sink) {
    init();
}

void frmEdit::init() {
    exitAction_ = [] { QCoreApplication::exit(0); };
    setObjectName(QStringLiteral("frmEdit"));
    setWindowTitle(QString::fromLatin1(kCaption));
    createControls();
    connectControls();
    Form_Load();
    showStartFolder();
    txtPath->setFocus();
}

frmEdit::~frmEdit() = default;

void frmEdit::setAppFolder(const fs::path& folder) {
    AppFolder = folder;
}

void frmEdit::setExitAction(std::function<void()> action) {
    exitAction_ = std::move(action);
}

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
            control = new QGroupBox(caption, container);
            break;
        case ControlKind::Label: {
            auto* label = new QLabel(caption, container);
            label->setTextFormat(Qt::PlainText);
            control = label;
            break;
        }
        case ControlKind::TextBox:
            if (c.multiLine) {
                auto* box = new QPlainTextEdit(container);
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

void frmEdit::Form_Load() {
    AppFolder = ProgramFolder();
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

// ---- Navigation ----------------------------------------------------------------------------

void frmEdit::showStartFolder() {
    fillDriveList();
    // The lists open on the process's current folder; when that cannot be read, on the home
    // folder or the root, and the reason is shown once the window is up.
    std::error_code error;
    std::vector<fs::path> candidates;
    fs::path current = fs::current_path(error);
    if (!error)
        candidates.push_back(current);
    candidates.push_back(PathFromText(QDir::homePath()));
    candidates.push_back(DefaultRoot());

    std::error_code firstError = error;
    for (const fs::path& folder : candidates) {
        std::error_code folderError = fillDirList(folder);
        if (!folderError) {
            followDrive(folder);
            setFileListFolder(folder);
            break;
        }
        if (!firstError)
            firstError = folderError;
    }
    if (firstError) {
        const QString text = FolderUnreadableText(error ? QStringLiteral("(the current folder)")
                                                        : FolderText(candidates.front()),
                                                  ReasonText(firstError));
        QTimer::singleShot(0, this, [this, text] { message(MessageIcon::Error, text); });
    }
}

void frmEdit::fillDriveList() {
    drives_ = ListDrives();
    const QSignalBlocker block(Drive1);
    Drive1->clear();
    for (const DriveEntry& drive : drives_)
        Drive1->addItem(drive.text);
}

void frmEdit::followDrive(const fs::path& folder) {
    const int index = DriveIndexFor(drives_, folder);
    if (index < 0)
        return;
    const QSignalBlocker block(Drive1);
    Drive1->setCurrentIndex(index);
    driveIndex_ = index;
}

void frmEdit::Drive1_Change() {
    const int index = Drive1->currentIndex();
    if (index < 0 || index >= static_cast<int>(drives_.size()))
        return;
    const DriveEntry& drive = drives_[static_cast<std::size_t>(index)];
    // A drive whose current folder has gone opens on its root.
    const fs::path folder = DriveFolder(drive);
    std::error_code error = fillDirList(folder);
    if (error && folder != drive.root)
        error = fillDirList(drive.root);
    if (error) {
        // Back to the drive whose folder the lists still show.
        {
            const QSignalBlocker block(Drive1);
            Drive1->setCurrentIndex(driveIndex_);
        }
        message(MessageIcon::Error, DriveUnreadableText(drive.text, ReasonText(error)));
        return;
    }
    driveIndex_ = index;
    Dir1_Change();
}

std::error_code frmEdit::fillDirList(const fs::path& folder) {
    FolderListing subfolders = ListSubfolders(folder);
    if (subfolders.error)
        return subfolders.error;

    const std::vector<fs::path> chain = FolderChain(folder);
    dirPath_ = chain.back();
    const int iconSide = Dir1->fontMetrics().height();
    Dir1->setIconSize(QSize(iconSide, iconSide));
    // Looking the icons up in the theme costs more than filling the list; do it once.
    if (openIcon_.isNull()) {
        openIcon_ = style()->standardIcon(QStyle::SP_DirOpenIcon);
        closedIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
    }
    const QSignalBlocker block(Dir1);
    Dir1->clear();
    int depth = 0;
    for (const fs::path& ancestor : chain) {
        const QString shown =
            ancestor.has_filename() ? DisplayName(ancestor.filename()) : DisplayName(ancestor);
        auto* item = new QListWidgetItem(openIcon_, QString(depth * 2, QChar(u' ')) + shown);
        item->setData(Qt::UserRole, PathData(ancestor));
        Dir1->addItem(item);
        ++depth;
    }
    QListWidgetItem* open = Dir1->item(Dir1->count() - 1);
    for (const ListedName& sub : subfolders.names) {
        auto* item = new QListWidgetItem(closedIcon_, QString(depth * 2, QChar(u' ')) + sub.shown);
        item->setData(Qt::UserRole, PathData(dirPath_ / sub.name));
        Dir1->addItem(item);
    }
    Dir1->setCurrentItem(open);
    Dir1->scrollToItem(open, QAbstractItemView::PositionAtTop);
    return {};
}

bool frmEdit::setDirPath(const fs::path& folder) {
    if (const std::error_code error = fillDirList(folder)) {
        message(MessageIcon::Error, FolderUnreadableText(FolderText(folder), ReasonText(error)));
        return false;
    }
    followDrive(dirPath_);
    Dir1_Change();
    return true;
}

void frmEdit::Dir1_Activated(QListWidgetItem* item) {
    const fs::path folder = PathFromData(item->data(Qt::UserRole));
    if (folder == dirPath_)
        return;
    setDirPath(folder);
}

void frmEdit::Dir1_Change() {
    setFileListFolder(dirPath_);
}

bool frmEdit::setFileListFolder(const fs::path& folder) {
    FolderListing files = ListTrackFiles(folder);
    if (files.error) {
        message(MessageIcon::Error,
                FolderUnreadableText(FolderText(folder), ReasonText(files.error)));
        return false;
    }
    fileFolder_ = folder;
    const QSignalBlocker block(File1);
    const QSignalBlocker blockSelection(File1->selectionModel());
    File1->setUpdatesEnabled(false);
    File1->clear();
    for (ListedName& file : files.names) {
        auto* item = new QListWidgetItem(file.shown);
        item->setData(Qt::UserRole, PathData(file.name));
        File1->addItem(item);
    }
    File1->setUpdatesEnabled(true);
    return true;
}

bool frmEdit::selectTrackFile(const fs::path& fileName) {
    const QVariant wanted = PathData(fileName);
    for (int row = 0; row < File1->count(); ++row) {
        QListWidgetItem* item = File1->item(row);
        if (item->data(Qt::UserRole) != wanted)
            continue;
        if (item->isSelected()) {
            File1_Click();
        } else {
            File1->setCurrentItem(item);
        }
        return true;
    }
    return false;
}

fs::path frmEdit::selectedFileName() const {
    const QList<QListWidgetItem*> selected = File1->selectedItems();
    if (selected.isEmpty())
        return {};
    return PathFromData(selected.front()->data(Qt::UserRole));
}

bool frmEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == File1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Seen before the list moves its selection: was the pressed file already selected?
        const auto* press = static_cast<QMouseEvent*>(event);
        const QListWidgetItem* item = File1->itemAt(press->position().toPoint());
        pressOnSelected_ = item != nullptr && item->isSelected();
    }
    return QWidget::eventFilter(watched, event);
}

void frmEdit::File1_SelectionChanged() {
    if (!File1->selectedItems().isEmpty())
        File1_Click();
}

void frmEdit::File1_ItemClicked(QListWidgetItem* item) {
    // A click that changed the selection has been handled already.
    if (pressOnSelected_ && item->isSelected())
        File1_Click();
    pressOnSelected_ = false;
}

// ---- Viewing -------------------------------------------------------------------------------

void frmEdit::File1_Click() {
    const fs::path name = selectedFileName();
    if (name.empty())
        return;
    const fs::path TrackFilePath = JoinTrackPath(fileFolder_, name);
    txtPath->setText(DisplayName(TrackFilePath));

    const ReadResult read = ReadTrackInfo(TrackFilePath);
    switch (read.outcome) {
    case ReadOutcome::Supported:
        showTrackInfo(read.info);
        shownTrack_ = TrackFilePath;
        return;
    case ReadOutcome::NotSupported:
        txtPath->clear();
        shownTrack_.clear();
        message(MessageIcon::Information, NotSupportedText());
        return;
    case ReadOutcome::ReadFailed:
        txtPath->clear();
        shownTrack_.clear();
        message(MessageIcon::Error,
                ReadFailedText(DisplayName(TrackFilePath), ReasonText(read.error)));
        return;
    }
}

void frmEdit::showTrackInfo(const TrackInfo& info) {
    const auto put = [](QLineEdit* box, const std::string& value) {
        box->setText(BoxTextFromField(value, box->maxLength()));
    };
    put(txtName, info.Name);
    put(txtCountry, info.Country);
    put(lblAuthor, info.Author);
    put(txtYear, info.Year);
    put(txtEvent, info.Event);
    txtMisc->setPlainText(MultiLineTextFromField(info.Desc));
    miscRead_ = info.Desc;
    put(txtLaps, info.Laps);
    put(txtSlot, info.Slot);
    put(txtWare, info.Tyre);
    put(txtLength, info.LengthMeters);
    put(txtRLap, info.LapRecord);
    put(txtQLap, info.LapRecordQualify);
}

TrackInfo frmEdit::gatherTrackInfo() const {
    TrackInfo info;
    info.Name = FieldFromBoxText(txtName->text());
    info.Country = FieldFromBoxText(txtCountry->text());
    info.Author = FieldFromBoxText(lblAuthor->text());
    info.Year = FieldFromBoxText(txtYear->text());
    info.Event = FieldFromBoxText(txtEvent->text());
    info.Desc = FieldFromMultiLineText(txtMisc->document()->toRawText(), miscRead_);
    info.Laps = FieldFromBoxText(txtLaps->text());
    info.Slot = FieldFromBoxText(txtSlot->text());
    info.Tyre = FieldFromBoxText(txtWare->text());
    info.LengthMeters = FieldFromBoxText(txtLength->text());
    info.LapRecord = FieldFromBoxText(txtRLap->text());
    info.LapRecordQualify = FieldFromBoxText(txtQLap->text());
    return info;
}

// ---- Commands ------------------------------------------------------------------------------

void frmEdit::cmdSave_Click() {
    const WaitCursor wait(*this);
    const fs::path TrackFolder = FolderWithoutSeparator(fileFolder_.native());
    const fs::path fileName = selectedFileName();
    if (fileName.empty()) {
        message(MessageIcon::Information, NoFileSelectedText());
        return;
    }
    const fs::path TrackFilePath = JoinTrackPath(fileFolder_, fileName);
    if (!targetIsShownTrack(TrackFilePath))
        return;

    const TrackInfo info = gatherTrackInfo();
    const WriteResult written = WriteTrackInfo(TrackFilePath, info);
    switch (written.outcome) {
    case WriteOutcome::TooLong:
        message(MessageIcon::Error, TooLongText(written.length));
        return;
    case WriteOutcome::WriteFailed:
        message(MessageIcon::Error,
                WriteFailedText(DisplayName(TrackFilePath), ReasonText(written.error)));
        return;
    case WriteOutcome::NotSupported:
        message(MessageIcon::Information, NoInfoBlockText(DisplayName(TrackFilePath)));
        return;
    case WriteOutcome::Written:
        break;
    }
    miscRead_ = info.Desc;

    LaunchChecker(AppFolder, TrackFolder, fileName);
    tidyLapBoxes();
}

bool frmEdit::targetIsShownTrack(const fs::path& trackFilePath) {
    // The boxes hold the values of the file read last; writing them into any other file
    // would give it another track's info.
    if (shownTrack_.empty() || trackFilePath != shownTrack_ || txtPath->text().isEmpty()) {
        message(MessageIcon::Information, NotShownTrackText(DisplayName(trackFilePath)));
        return false;
    }
    // The file may have changed or gone since it was read.
    const ReadResult read = ReadTrackInfo(trackFilePath);
    switch (read.outcome) {
    case ReadOutcome::Supported:
        return true;
    case ReadOutcome::NotSupported:
        message(MessageIcon::Information, NoInfoBlockText(DisplayName(trackFilePath)));
        return false;
    case ReadOutcome::ReadFailed:
        message(MessageIcon::Error,
                ReadFailedText(DisplayName(trackFilePath), ReasonText(read.error)));
        return false;
    }
    return false;
}

void frmEdit::tidyLapBoxes() {
    const QString none =
        QString::fromLatin1(kNoneEntered.data(), static_cast<qsizetype>(kNoneEntered.size()));
    if (txtQLap->text() == none)
        txtQLap->clear();
    if (txtRLap->text() == none)
        txtRLap->clear();
}

void frmEdit::cmdHelp_Click() {
    message(MessageIcon::Information, HelpText());
}

void frmEdit::cmdAbout_Click() {
    message(MessageIcon::Information, AboutText());
}

void frmEdit::cmdExit_Click() {
    RemoveCheckerScript(AppFolder);
    exitAction_();
}

void frmEdit::message(MessageIcon icon, const QString& text) {
    sink_->show(this, icon, text);
}

} // namespace pennarow
