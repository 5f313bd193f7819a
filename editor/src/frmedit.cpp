// SPDX-License-Identifier: GPL-3.0-or-later
// The window's handlers: navigation through the drive, folder and file lists, the file click
// that shows a track, the four commands, and the question before unsaved edits would go.

#include <pennarow/frmedit.h>

#include "drive_list.h"
#include "folder_icons.h"
#include "folder_listing.h"
#include "messages.h"
#include "native_names.h"
#include "track_edit.h"
#include "wait_cursor.h"

#include <pennarow/info_block.h>
#include <pennarow/paths.h>
#include <pennarow/track_file.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace pennarow {

namespace {

namespace fs = std::filesystem;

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

// A normal window: it can be resized, minimised and maximised.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window;

frmEdit::frmEdit(QWidget* parent)
    : QWidget(parent, kWindowFlags), ownSink_(std::make_unique<MessageBoxSink>()),
      sink_(ownSink_.get()), ownLauncher_(std::make_unique<SystemCheckerLauncher>()),
      launcher_(ownLauncher_.get()) {
    init();
}

frmEdit::frmEdit(MessageSink& sink, QWidget* parent)
    : QWidget(parent, kWindowFlags), sink_(&sink),
      ownLauncher_(std::make_unique<SystemCheckerLauncher>()), launcher_(ownLauncher_.get()) {
    init();
}

frmEdit::frmEdit(MessageSink& sink, CheckerLauncher& launcher, QWidget* parent)
    : QWidget(parent, kWindowFlags), sink_(&sink), launcher_(&launcher) {
    init();
}

void frmEdit::init() {
    exitAction_ = [] { QCoreApplication::exit(0); };
    fileChooser_ = [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open a track file"), FolderText(fileFolder_),
            QStringLiteral("Track files (*.dat *.DAT);;All files (*)"));
        return chosen.isEmpty() ? fs::path() : PathFromText(chosen);
    };
    setObjectName(QStringLiteral("frmEdit"));
    // "Pennarow*" while a box holds unsaved edits.
    setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral("[*]"));
    createControls();
    createTrackEdit();
    addSaveGuards();
    connectControls();
    createShortcuts();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &frmEdit::cleanUp);
    Form_Load();
    showStartFolder();
    acceptFileDrops();
    createPackAction();
    txtPath->setFocus();
}

void frmEdit::setAppFolder(const fs::path& folder) {
    AppFolder = folder;
}

void frmEdit::setExitAction(std::function<void()> action) {
    exitAction_ = std::move(action);
}

void frmEdit::Form_Load() {
    AppFolder = ProgramFolder();
    launcher_->startUp(AppFolder);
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
    // Back to the drive whose folder the lists still show.
    const auto stay = [this] {
        const QSignalBlocker block(Drive1);
        Drive1->setCurrentIndex(driveIndex_);
    };
    // A drive whose current folder has gone opens on its root.
    const fs::path folder = DriveFolder(drive);
    if (!mayLeaveFileFolder(folder)) {
        stay();
        return;
    }
    std::error_code error = fillDirList(folder);
    if (error && folder != drive.root)
        error = fillDirList(drive.root);
    if (error) {
        stay();
        message(MessageIcon::Error, DriveUnreadableText(drive.text, ReasonText(error)));
        return;
    }
    driveIndex_ = index;
    Dir1_Change();
}

std::error_code frmEdit::fillDirList(const fs::path& folder) {
    // One reading of the folder gives Dir1 its subfolders and File1, which follows, its tracks.
    FolderContents contents = ListFolderContents(folder);
    listedTracks_.clear();
    listedFolder_.clear();
    if (contents.error)
        return contents.error;
    const FolderListing& subfolders = contents.subfolders;

    const std::vector<fs::path> chain = FolderChain(folder);
    dirPath_ = chain.back();
    const int iconSide = Dir1->fontMetrics().height();
    Dir1->setIconSize(QSize(iconSide, iconSide));
    // Looking the icons up in the theme costs more than filling the list; do it once.
    if (openIcon_.isNull()) {
        const FolderIcons icons = LoadFolderIcons(*style());
        openIcon_ = icons.open;
        closedIcon_ = icons.closed;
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
    listedFolder_ = dirPath_;
    listedTracks_ = std::move(contents.tracks.names);
    return {};
}

bool frmEdit::setDirPath(const fs::path& folder) {
    if (!mayLeaveFileFolder(folder))
        return false;
    if (const std::error_code error = fillDirList(folder)) {
        if (!quietFolders_)
            message(MessageIcon::Error,
                    FolderUnreadableText(FolderText(folder), ReasonText(error)));
        return false;
    }
    followDrive(dirPath_);
    Dir1_Change();
    return true;
}

void frmEdit::Dir1_Activated(QListWidgetItem* item) {
    const fs::path folder = PathFromData(item->data(Qt::UserRole));
    if (folder == dirPath_ || setDirPath(folder))
        return;
    // Dir1 stays on the folder it shows.
    for (int row = 0; row < Dir1->count(); ++row) {
        if (PathFromData(Dir1->item(row)->data(Qt::UserRole)) == dirPath_) {
            const QSignalBlocker block(Dir1);
            Dir1->setCurrentRow(row);
        }
    }
}

void frmEdit::Dir1_Change() {
    setFileListFolder(dirPath_);
}

bool frmEdit::setFileListFolder(const fs::path& folder) {
    if (!mayLeaveFileFolder(folder))
        return false;
    std::vector<ListedName> tracks;
    if (!listedFolder_.empty() && folder == listedFolder_) {
        tracks = std::move(listedTracks_);
    } else {
        FolderContents contents = ListFolderContents(folder);
        if (contents.error) {
            if (!quietFolders_)
                message(MessageIcon::Error,
                        FolderUnreadableText(FolderText(folder), ReasonText(contents.error)));
            return false;
        }
        tracks = std::move(contents.tracks.names);
    }
    listedTracks_.clear();
    listedFolder_.clear();
    fileFolder_ = folder;
    const QSignalBlocker block(File1);
    const QSignalBlocker blockSelection(File1->selectionModel());
    File1->setUpdatesEnabled(false);
    File1->clear();
    // All rows in one insertion, so that the list lays itself out once.
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(tracks.size()));
    fileNames_.clear();
    fileNames_.reserve(tracks.size());
    for (ListedName& track : tracks) {
        shown.push_back(std::move(track.shown));
        fileNames_.push_back(std::move(track.name));
    }
    File1->addItems(shown);
    // The shown file, listed again, stays selected, so that Save still finds it.
    if (edit_->showsTrack() && FolderChain(folder).back() == FolderChain(edit_->folder()).back()) {
        const auto at = std::find(fileNames_.begin(), fileNames_.end(), edit_->name());
        if (at != fileNames_.end())
            File1->setCurrentRow(static_cast<int>(at - fileNames_.begin()));
    }
    File1->setUpdatesEnabled(true);
    return true;
}

bool frmEdit::selectTrackFile(const fs::path& fileName) {
    for (int row = 0; row < File1->count(); ++row) {
        QListWidgetItem* item = File1->item(row);
        if (static_cast<std::size_t>(row) >= fileNames_.size() || fileNames_[row] != fileName)
            continue;
        if (!mayDropEdits())
            return false;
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
    const int row = File1->row(selected.front());
    return row >= 0 && static_cast<std::size_t>(row) < fileNames_.size() ? fileNames_[row]
                                                                          : fs::path();
}

bool frmEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == File1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Seen before the list moves its selection: was the pressed file already selected?
        const auto* press = static_cast<QMouseEvent*>(event);
        const QListWidgetItem* item = File1->itemAt(press->position().toPoint());
        // Asked before the selection moves, so that Cancel leaves it where it is.
        if (item != nullptr && !mayDropEdits())
            return true;
        pressOnSelected_ = item != nullptr && item->isSelected();
    }
    return QWidget::eventFilter(watched, event);
}

void frmEdit::File1_SelectionChanged(const QItemSelection&, const QItemSelection& deselected) {
    if (selectingInFile1_ || File1->selectedItems().isEmpty())
        return;
    if (edit_->edited()) {
        // A keyboard move, which may select more than once: asked once it is complete.
        if (!moveAsked_) {
            moveAsked_ = true;
            moveFrom_ = deselected;
            QTimer::singleShot(0, this, &frmEdit::File1_MoveAsked);
        }
        return;
    }
    File1_Click();
}

void frmEdit::File1_MoveAsked() {
    moveAsked_ = false;
    const QItemSelection wanted = File1->selectionModel()->selection();
    // The list shows the shown file again while the question is up, and stays there on Cancel.
    selectInFile1(moveFrom_);
    if (!mayDropEdits())
        return;
    selectInFile1(wanted);
    File1_Click();
}

void frmEdit::selectInFile1(const QItemSelection& selection) {
    selectingInFile1_ = true;
    QItemSelectionModel* model = File1->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty())
        model->setCurrentIndex(selection.indexes().front(), QItemSelectionModel::NoUpdate);
    selectingInFile1_ = false;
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

    std::string block;
    const ReadResult read = ReadTrackInfo(TrackFilePath, &block);
    switch (read.outcome) {
    case ReadOutcome::Supported:
        edit_->show(read.info, fileFolder_, name, std::move(block));
        watchShownTrack();
        return;
    case ReadOutcome::NotSupported:
        txtPath->clear();
        edit_->forget();
        message(MessageIcon::Information, NotSupportedText());
        return;
    case ReadOutcome::ReadFailed:
        txtPath->clear();
        edit_->forget();
        message(MessageIcon::Error,
                ReadFailedText(DisplayName(TrackFilePath), ReasonText(read.error)));
        return;
    }
}

// ---- Commands ------------------------------------------------------------------------------

void frmEdit::cmdSave_Click() {
    save(fileFolder_, selectedFileName());
}

// The whole Save; true when the file was written.
bool frmEdit::save(const fs::path& folder, const fs::path& fileName) {
    const WaitCursor wait(*this);
    showStatus({});
    const fs::path TrackFolder = FolderWithoutSeparator(folder.native());
    if (fileName.empty()) {
        message(MessageIcon::Information, NoFileSelectedText());
        return false;
    }
    const fs::path TrackFilePath = JoinTrackPath(folder, fileName);
    if (!targetIsShownTrack(TrackFilePath))
        return false;

    TrackInfo info = edit_->gather();
    if (const std::size_t length = ComposeBlock(info).size(); length > kBlockSize) {
        message(MessageIcon::Error, TooLongText(length));
        return false;
    }
    if (!readBackAccepted(info, edit_->block()))
        return false;
    const ShownTrackWrite written = writeShownTrack(TrackFilePath, info);
    if (!written.written)
        return false;

    const QString checker = launcher_->launch(AppFolder, TrackFolder, fileName);
    tidyLapBoxes();
    if (written.overwrote) // the boxes of unedited fields show what the other program wrote
        edit_->show(WalkBlock(written.block), edit_->folder(), edit_->name(), written.block);
    else
        edit_->saved(info);
    edit_->setBlock(written.block);
    showStatus(SavedStatusText(DisplayName(fileName), checker));
    return true;
}

bool frmEdit::readBackAccepted(const TrackInfo& info, const std::string& onDisk) {
    const ReadBackProblems problems = edit_->readBackProblems(info);
    const std::vector<QString> values = edit_->valueProblems(info);
    const QString unread = UnreadTextLine(onDisk);
    return (problems.lines.empty() && values.empty() && unread.isEmpty()) ||
           sink_->ask(this, MessageIcon::Warning, SaveWarningText(values, problems, unread),
                      {Answer::SaveAnyway, Answer::Cancel}) == Answer::SaveAnyway;
}

bool frmEdit::mayDropEdits() {
    if (!edit_->edited())
        return true;
    switch (sink_->ask(this, MessageIcon::Warning, UnsavedEditsText(DisplayName(edit_->file())),
                       {Answer::Save, Answer::Discard, Answer::Cancel})) {
    case Answer::Save:
        return save(edit_->folder(), edit_->name());
    case Answer::Discard:
        edit_->dropEdits();
        return true;
    case Answer::SaveAnyway:
    case Answer::Reload:
    case Answer::Overwrite:
    case Answer::Undo:
    case Answer::Cancel:
        break;
    }
    return false;
}

bool frmEdit::mayLeaveFileFolder(const fs::path& folder) {
    return !edit_->showsTrack() ||
           FolderChain(folder).back() == FolderChain(edit_->folder()).back() || mayDropEdits();
}

bool frmEdit::targetIsShownTrack(const fs::path& trackFilePath) {
    // The boxes hold the values of the file read last; writing them into any other file
    // would give it another track's info.
    if (!edit_->showsTrack() || trackFilePath != JoinTrackPath(edit_->folder(), edit_->name()) ||
        txtPath->text().isEmpty()) {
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
        // What failed, for the user, is the save (another program may hold the file).
        message(MessageIcon::Error,
                WriteFailedText(DisplayName(trackFilePath), ReasonText(read.error)));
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
    if (!mayDropEdits() || !closePackWindows())
        return;
    cleanUp();
    exitAction_();
}

void frmEdit::closeEvent(QCloseEvent* event) {
    // Closing by the frame cleans up as Exit does. (A table window left open may still save;
    // the clean-up runs again when the program ends.)
    if (mayDropEdits()) {
        cleanUp();
        event->accept();
    } else {
        event->ignore();
    }
}

void frmEdit::cleanUp() {
    launcher_->removeScript(AppFolder);
}

bool frmEdit::reread() {
    if (!mayDropEdits())
        return false;
    const fs::path shown = edit_->showsTrack() ? edit_->name() : fs::path();
    fillDriveList();
    followDrive(dirPath_);
    // A folder gone meanwhile is reported, and the lists keep what they showed.
    if (const std::error_code error = fillDirList(dirPath_)) {
        message(MessageIcon::Error, FolderUnreadableText(FolderText(dirPath_), ReasonText(error)));
        return true;
    }
    if (!setFileListFolder(fileFolder_))
        return true;
    // The shown file, listed again, is selected again: read it afresh.
    if (!shown.empty() && selectedFileName() == shown)
        File1_Click();
    return true;
}

void frmEdit::setFileChooser(std::function<fs::path()> chooser) {
    fileChooser_ = std::move(chooser);
}

void frmEdit::openChosenFile() {
    const fs::path chosen = fileChooser_ ? fileChooser_() : fs::path();
    if (!chosen.empty())
        openPath(chosen);
}

WindowPlace frmEdit::place() const {
    WindowPlace place;
    place.geometry = saveGeometry();
    place.folder = fileFolder_;
    if (edit_->showsTrack() && edit_->folder() == fileFolder_)
        place.track = edit_->name();
    return place;
}

void frmEdit::openPlace(const WindowPlace& place) {
    // A place that has gone (or is going) since is passed over without a word, also when it
    // goes while the lists are being filled.
    if (place.folder.empty() || ListFolderContents(place.folder).error)
        return;
    quietFolders_ = true;
    const bool opened = setDirPath(place.folder);
    quietFolders_ = false;
    if (!opened || place.track.empty())
        return;
    selectTrackFile(place.track);
}

void frmEdit::showStatus(const QString& text) {
    lblStatus->setText(text);
    // A long file name may not fit; the whole line is a hover away.
    lblStatus->setToolTip(text);
}

QString frmEdit::statusText() const {
    return lblStatus->text();
}

void frmEdit::message(MessageIcon icon, const QString& text) {
    sink_->show(this, icon, text);
}

} // namespace pennarow
