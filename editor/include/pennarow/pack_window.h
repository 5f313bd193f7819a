// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pack window: every track file of a folder as one row of a table, the fields as its
// columns. Rows sort by a header click and are filtered by the box above; cells edit in
// place, Ctrl+Enter puts a value into every selected row, a pasted column fills down, and
// Ctrl+S saves every changed track by the editor window's rules. Controls are children named
// as their objectName ("tblTracks", "txtFilter", "cmdSave", ...), so tests find them.

#include <pennarow/checker_launcher.h>
#include <pennarow/message_sink.h>

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace pennarow {

class PackDelegate;
class PackLoader;
class PackModel;
struct PackTrack;

enum class ExportFormat { Csv, Json };

class PackWindow : public QWidget {
    Q_OBJECT

public:
    // Messages go to real message boxes; saves start the real checker.
    explicit PackWindow(QWidget* parent = nullptr);
    // Messages go to `sink`, saves hand their files to `launcher`; both must outlive the window.
    PackWindow(MessageSink& sink, CheckerLauncher& launcher, QWidget* parent = nullptr);
    ~PackWindow() override;

    // The folder that holds the program (where the checker's script is written).
    void setAppFolder(const std::filesystem::path& folder);
    // Where saves are journaled, so that they can be undone; empty (the default) for the
    // user's own journal.
    void setJournalFolder(const std::filesystem::path& folder);

    // Empties the table and reads the folder's tracks (with its subfolders' when "Include
    // subfolders" is ticked) on another thread; loaded() follows. Unsaved edits are asked
    // about first: false when the user kept them.
    bool openFolder(const std::filesystem::path& folder);
    const std::filesystem::path& folder() const { return folder_; }
    bool loading() const;

    PackModel& model() { return *model_; }

    // Ctrl+S: every track with edits, by the editor window's rules, then a summary. True when
    // no edit is left unsaved.
    bool save();
    // Ctrl+Z once no edit is left to undo: the table's last save, every track of it, goes back
    // to what the tracks held before (a track changed since is left as it is). True when the
    // save was undone.
    bool undoLastSave();
    // The shown rows, in their order and with their unsaved edits, as `pennarow-cli show`
    // writes them. False (and a message) when the file cannot be written.
    bool exportRows(const std::filesystem::path& file, ExportFormat format);

signals:
    // Enter or a double-click on a row's file: the user wants that track in the editor window.
    void trackOpenRequested(const std::filesystem::path& file);
    // A load ended (all read, cancelled or failed).
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void init();
    void createControls();
    void connectControls();
    void txtFilter_TextChanged();
    void chkSubfolders_Toggled();
    void cmdCancel_Click();
    void cmdSave_Click();
    void cmdRevert_Click();
    void cmdExport_Click();
    void tblTracks_Activated(const QModelIndex& index);
    void tblTracks_DoubleClicked(const QModelIndex& index);
    void tblTracks_Fill(const QString& text);
    void tblTracks_Paste();
    void tblTracks_Copy();
    void loader_TracksRead(std::vector<PackTrack>& tracks);
    void loader_Progress(std::size_t read);
    void loader_Finished(bool cancelled, std::error_code error);
    void startLoad();
    void showCounts();
    void commitEdit();
    std::vector<int> selectedRows() const;
    bool mayDropEdits();
    void message(MessageIcon icon, const QString& text);

    std::unique_ptr<MessageSink> ownSink_;
    MessageSink* sink_;
    std::unique_ptr<CheckerLauncher> ownLauncher_;
    CheckerLauncher* launcher_;
    std::filesystem::path appFolder_;
    std::filesystem::path journalFolder_;
    std::filesystem::path folder_;
    PackModel* model_ = nullptr;
    PackLoader* loader_ = nullptr;
    PackDelegate* delegate_ = nullptr;
    QTimer* filterTimer_ = nullptr;

    QLineEdit* txtFolder = nullptr;
    QCheckBox* chkSubfolders = nullptr;
    QLineEdit* txtFilter = nullptr;
    QLabel* lblCount = nullptr;
    QTableView* tblTracks = nullptr;
    QProgressBar* prgLoad = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdRevert = nullptr;
    QPushButton* cmdExport = nullptr;
    QString loadNote_; // how the last load ended, when not with every file read
    std::uint64_t lastSave_ = 0; // the journal entry of this table's last save, 0 for none
};

} // namespace pennarow
