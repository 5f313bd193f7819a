// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's one window: drive, folder and file lists, the boxes of a track's info block
// and the four commands. Every control is a child whose objectName is its name
// ("txtName", "File1", "lblLabel_4", ...), so it can be found with findChild. The title
// carries the window-modified mark while a box holds edits not yet saved. A normal window:
// it opens at the control table's size, grows from there, scrolls on a screen too small for
// it, and takes the common shortcuts (Ctrl+S, Ctrl+Q, Ctrl+W, F1, F5, Ctrl+O, Ctrl+T).

#include <pennarow/checker_launcher.h>
#include <pennarow/message_sink.h>
#include <pennarow/window_settings.h>

#include <QIcon>
#include <QItemSelection>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

class QAction;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace pennarow {

struct DriveEntry;
struct ListedName;
class PackWindow;
class TrackEdit;
struct TrackInfo;

class frmEdit : public QWidget {
    Q_OBJECT

public:
    // Messages go to real message boxes; saves start the real checker.
    explicit frmEdit(QWidget* parent = nullptr);
    // Messages go to `sink`, which must outlive the window.
    explicit frmEdit(MessageSink& sink, QWidget* parent = nullptr);
    // Saves hand their file to `launcher`, which must outlive the window, as must `sink`.
    frmEdit(MessageSink& sink, CheckerLauncher& launcher, QWidget* parent = nullptr);
    ~frmEdit() override;

    // The folder that holds the program (where Check2.bat is written), without a trailing
    // separator. Set from the executable's location when the window is created.
    const std::filesystem::path& appFolder() const { return AppFolder; }
    void setAppFolder(const std::filesystem::path& folder);

    // What Exit does after its clean-up; by default the application's event loop ends.
    void setExitAction(std::function<void()> action);

    // Opens a folder in Dir1 as a double-click on it would, so that File1 follows.
    // An unreadable folder is reported, changes nothing and gives false.
    bool setDirPath(const std::filesystem::path& folder);
    const std::filesystem::path& dirPath() const { return dirPath_; }

    // Lists a folder's track files in File1 without touching Dir1. An unreadable folder is
    // reported, changes nothing and gives false.
    bool setFileListFolder(const std::filesystem::path& folder);
    const std::filesystem::path& fileListFolder() const { return fileFolder_; }

    // Selects the file of that name (no folder, native bytes) in File1, which is File1's
    // Click; selecting the selected file again reads it again. False when File1 lacks it, or
    // when the user kept unsaved edits instead.
    bool selectTrackFile(const std::filesystem::path& fileName);
    // The name of the file selected in File1, empty when none is.
    std::filesystem::path selectedFileName() const;

    // Opens what a command line or a drop names: a folder opens in the lists as setDirPath
    // does; a file opens the lists on its folder and is selected and read as a click would.
    // A path that does not exist or cannot be read, or a file File1 does not list, is
    // reported and gives false.
    bool openPath(const std::filesystem::path& path);

    // Opens the pack window on a folder: all its tracks as one table (File1's context menu,
    // Ctrl+T). The window shares this one's messages and checker; a track opened from it
    // shows here. It closes with this window.
    PackWindow* openPackWindow(const std::filesystem::path& folder);

    // Shows one line of news in the status line below the frames, such as what a save did,
    // until the next one; what must be acknowledged still goes to a message box.
    void showStatus(const QString& text);
    QString statusText() const;

    // Repairs the track files a save that did not finish (here or in pennarow-cli) left
    // half-written, from the journal, and says which; the program calls it once it is shown.
    void recoverTornWrites();

    // Ctrl+O: what the file dialog would give; an empty path when the user gave up. By
    // default a file dialog on the listed folder.
    void setFileChooser(std::function<std::filesystem::path()> chooser);

    // F5: asks about unsaved edits, then lists the drives, folders and files again and reads
    // the shown track again. False when the user kept the edits.
    bool reread();

    // Where the window is, for the settings: its geometry, the listed folder, the shown track.
    WindowPlace place() const;
    // Before the first show: takes a saved geometry, which then replaces the centring. False,
    // and nothing changed, when the geometry is not one.
    bool restorePlacement(const QByteArray& geometry);
    // Opens the lists on the place's folder and selects its track, as clicks would; a folder
    // or track that has gone since is passed over without a word.
    void openPlace(const WindowPlace& place);

    // On a screen whose free area is smaller than the control table, the window takes no more
    // than that area and scrolls; on a larger one its minimum is the table's size. Called at
    // the first show with the screen's free area.
    void fitToScreen(const QRect& available);

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A drag that carries one local file or folder opens it, wherever on the window it ends.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void cmdSave_Click();
    void cmdHelp_Click();
    void cmdAbout_Click();
    void cmdExit_Click();
    void openChosenFile();
    void File1_TableAsked();

    void init();
    void createPackAction();
    // Closes the pack windows, each asking about its unsaved edits; false when one stays.
    bool closePackWindows();
    void acceptFileDrops();
    void createControls();
    void connectControls();
    void createTrackEdit();
    void createShortcuts();
    void layoutControls();
    void scrollIntoView(QWidget* widget);
    void App_FocusChanged(QWidget* old, QWidget* now);
    // Exit's clean-up, for Exit and for closing by the frame.
    void cleanUp();
    void showStartFolder();
    void fillDriveList();
    void followDrive(const std::filesystem::path& folder);
    std::error_code fillDirList(const std::filesystem::path& folder);
    void Dir1_Activated(QListWidgetItem* item);
    void File1_SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void File1_MoveAsked();
    void File1_ItemClicked(QListWidgetItem* item);
    void selectInFile1(const QItemSelection& selection);
    bool save(const std::filesystem::path& folder, const std::filesystem::path& fileName);
    bool targetIsShownTrack(const std::filesystem::path& trackFilePath);
    bool readBackAccepted(const TrackInfo& info, const std::string& onDisk);

    // The journaled write of Save, in frmedit_journal.cpp: it compares the file with the bytes
    // the boxes were filled from, and asks when another program changed it.
    struct ShownTrackWrite {
        bool written = false;
        bool overwrote = false; // over a block another program wrote since
        std::string block;      // the bytes written
    };
    ShownTrackWrite writeShownTrack(const std::filesystem::path& trackFilePath, TrackInfo& info);
    // The sentence for key text in `onDisk` that the reader never showed and a save replaces.
    QString UnreadTextLine(const std::string& onDisk) const;
    bool reloadShownTrack();
    void watchShownTrack();
    void checkShownTrack();
    void undoLastSave(bool fromKey);
    void addSaveGuards();
    void tidyLapBoxes();
    // Asks about unsaved edits before they would be dropped; true when the caller may go on.
    bool mayDropEdits();
    // The same, for showing another folder in File1.
    bool mayLeaveFileFolder(const std::filesystem::path& folder);
    void message(MessageIcon icon, const QString& text);

    QListWidget* File1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QComboBox* Drive1 = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdAbout = nullptr;
    QPushButton* cmdHelp = nullptr;
    QLineEdit* txtPath = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtCountry = nullptr;
    QLineEdit* txtLaps = nullptr;
    QLineEdit* txtLength = nullptr;
    QLineEdit* txtWare = nullptr;
    QLineEdit* txtQLap = nullptr;
    QLineEdit* txtRLap = nullptr;
    QLineEdit* txtYear = nullptr;
    QLineEdit* txtEvent = nullptr;
    QLineEdit* txtSlot = nullptr;
    QLineEdit* lblAuthor = nullptr;
    QPlainTextEdit* txtMisc = nullptr;
    QLabel* lblStatus = nullptr;
    QScrollBar* scrollHorizontal_ = nullptr; // shown when the window is smaller than the table
    QScrollBar* scrollVertical_ = nullptr;

    std::unique_ptr<MessageSink> ownSink_;
    MessageSink* sink_;
    std::unique_ptr<CheckerLauncher> ownLauncher_;
    CheckerLauncher* launcher_;
    std::function<void()> exitAction_;
    std::function<std::filesystem::path()> fileChooser_;
    QSize tableSize_; // the control table's size in pixels
    std::filesystem::path AppFolder;
    std::filesystem::path dirPath_;    // the folder open in Dir1
    std::filesystem::path fileFolder_; // the folder File1 lists
    // The name of the file in each row of File1, as the file system holds it.
    std::vector<std::filesystem::path> fileNames_;
    // The tracks of the folder Dir1 was last filled from (empty when File1 has taken them),
    // listed in the same pass as its subfolders.
    std::filesystem::path listedFolder_;
    std::vector<ListedName> listedTracks_;
    bool quietFolders_ = false; // a folder that cannot be read is passed over without a message
    std::vector<DriveEntry> drives_;   // what Drive1 lists, in its order
    int driveIndex_ = -1;              // Drive1's entry before its latest change
    // The file the boxes show (the last one read successfully; none after a failed read),
    // its fields as read and the boxes' edits. Save writes into nothing else.
    std::unique_ptr<TrackEdit> edit_;
    QFileSystemWatcher* watcher_ = nullptr; // the shown track, for changes by other programs
    QAction* undoSave_ = nullptr;           // "Undo the last save", Ctrl+Z
    std::string staleSeen_;                 // a change on disk already told about
    bool writing_ = false;                  // a save or an undo is under way
    QIcon openIcon_; // Dir1's icons for the open folders and their subfolders
    QIcon closedIcon_;
    bool pressOnSelected_ = false;
    bool selectingInFile1_ = false; // File1's selection is being set back or forth
    bool moveAsked_ = false;        // a keyboard move away from unsaved edits waits to be asked
    QItemSelection moveFrom_;       // and the selection it left
    bool centred_ = false; // placed at the centre, or where the settings put it
    bool shown_ = false;
    std::vector<QPointer<PackWindow>> packWindows_;
};

} // namespace pennarow
