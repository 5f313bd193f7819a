// SPDX-License-Identifier: GPL-3.0-or-later
// The pack window's controls and handlers. The table's data, sorting, filtering and edits are
// the model's (pack_model.*), the reading of the folder the loader's (pack_loader.*), which
// files and fields a save writes the core's save plan (pennarow/pack_plan.h).

#include <pennarow/pack_window.h>

#include "box_text.h"
#include "control_table.h"
#include "messages.h"
#include "native_names.h"
#include "pack_loader.h"
#include "pack_model.h"
#include "track_edit.h"
#include "wait_cursor.h"

#include <pennarow/batch_write.h>
#include <pennarow/block_plan.h>
#include <pennarow/codepage.h>
#include <pennarow/format.h>
#include <pennarow/info_block.h>
#include <pennarow/journal.h>
#include <pennarow/pack_plan.h>
#include <pennarow/paths.h>
#include <pennarow/track_file.h>
#include <pennarow/value_check.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace pennarow {

namespace fs = std::filesystem;

namespace {

// How long the filter waits for more typing before it goes through 50,000 rows.
constexpr int kFilterDelayMs = 150;
// A warning lists this many files at most, then says how many more.
constexpr std::size_t kListedFiles = 20;
// Longest piece of a read-back value that a warning quotes: 40 characters stay whole, 41 become
// the first 40 and an ellipsis.
constexpr qsizetype kShownReadBack = 40;

// Takes Return and the keypad's Enter alike, and does not mind further modifiers, so
// Ctrl+Shift+Enter counts too. The cell editor's filter and the table's filter both ask here,
// which keeps the shortcut the same whether or not a cell is open.
bool IsCtrlEnter(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & Qt::ControlModifier);
}

// Line breaks become spaces so that a value stays on its one line of the warning; the cut comes
// after that and counts UTF-16 units.
QString Elided(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > kShownReadBack)
        text = text.left(kShownReadBack) + QChar(u'\u2026');
    return text;
}

// The size goes along with the pointer because a string_view need not end in a zero byte.
QString FieldLabel(Field field) {
    const std::string_view box = FieldBoxName(field);
    return BoxLabel(QLatin1String(box.data(), static_cast<qsizetype>(box.size())));
}

// The label's words without its range ("Laps").
QString FieldWords(Field field) {
    const std::string_view box = FieldBoxName(field);
    return BoxLabelWords(QLatin1String(box.data(), static_cast<qsizetype>(box.size())));
}

// Empty for 0, so callers can append the result without a test. With 23 files and 20 of them
// listed it gives the line for 3 more.
QString MoreFiles(std::size_t more) {
    return more == 0 ? QString() : QStringLiteral("\n\u2026 and %1 more files").arg(more);
}

} // namespace

// The cell editor: Ctrl+Enter puts its text into every selected row instead of one cell.
class PackDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Takes the open editor's text into its cell and closes it.
    void commit(QWidget* editor) {
        // The order matters: commitData makes the view write the editor's text into the model, and
        // closeEditor then gives the editor up. NoHint keeps the view from opening the next cell.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

signals:
    // Carries the text of the editor that Ctrl+Enter has just closed; the window, which knows the
    // selection, does the filling.
    void fillRequested(const QString& text);

protected:
    // The delegate filters the events of the editors it opens. Ctrl+Enter has to be caught before
    // the base class, which would take the Enter as the end of editing and write this one cell.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor != nullptr && event->type() == QEvent::KeyPress &&
            IsCtrlEnter(*static_cast<QKeyEvent*>(event))) {
            // The text is copied before the editor is closed, since the editor may not be used
            // after that. No commitData is sent: the fill includes the current row, so the cell
            // gets its value in the same undo step as the others.
            const QString text = editor->text();
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit fillRequested(text);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// The window owns its message sink and launcher here. The raw pointers are taken from the owning
// ones, so the class must declare ownSink_ before sink_ and ownLauncher_ before launcher_, as
// members are initialised in the order of declaration.
PackWindow::PackWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), ownSink_(std::make_unique<MessageBoxSink>()),
      sink_(ownSink_.get()), ownLauncher_(std::make_unique<SystemCheckerLauncher>()),
      launcher_(ownLauncher_.get()) {
    init();
}

// Borrows both objects: the caller keeps them alive for as long as the window, and the owning
// pointers stay empty.
PackWindow::PackWindow(MessageSink& sink, CheckerLauncher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Window), sink_(&sink), launcher_(&launcher) {
    init();
}

PackWindow::~PackWindow() = default;

// The steps depend on each other: the table needs the model when it is built, the connections need
// the model, the loader, the delegate and the timer, and showCounts needs its label.
void PackWindow::init() {
    setObjectName(QStringLiteral("PackWindow"));
    // Qt shows its mark for unsaved changes in place of "[*]" while the window is modified; the
    // model's editedChanged signal switches that on and off.
    setWindowTitle(QStringLiteral("Pennarow - table[*]"));
    appFolder_ = ProgramFolder();
    model_ = new PackModel(this);
    loader_ = new PackLoader(this);
    createControls();
    connectControls();
    showCounts();
    // Wide enough for most columns, but never wider or taller than the screen.
    QSize size(1100, 640);
    // Without a screen the size stays as it is. With 1000 by 700 usable pixels the limit is 900 by
    // 630, and 1100 by 640 shrinks to that.
    if (const QScreen* shownOn = screen())
        size = size.boundedTo(shownOn->availableGeometry().size() * 9 / 10);
    resize(size);
    tblTracks->setFocus();
}

// Replaces the program folder that init() put in; save() hands it to the launcher for each file it
// has written.
void PackWindow::setAppFolder(const fs::path& folder) {
    appFolder_ = folder;
}

// Saving and undoing must use the same folder: lastSave_ is only an entry number and is looked up
// in the journal found here. While the path is empty, undoLastSave opens the default journal.
void PackWindow::setJournalFolder(const fs::path& folder) {
    journalFolder_ = folder;
}

void PackWindow::createControls() {
    txtFolder = new QLineEdit(this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    txtFolder->setReadOnly(true);
    txtFolder->setAccessibleName(QStringLiteral("Folder"));
    chkSubfolders = new QCheckBox(QStringLiteral("Include &subfolders"), this);
    chkSubfolders->setObjectName(QStringLiteral("chkSubfolders"));

    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    txtFilter = new QLineEdit(this);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setAccessibleName(QStringLiteral("Filter"));
    txtFilter->setPlaceholderText(QStringLiteral("text in any column, or Key:text (Author:Ann)"));
    txtFilter->setClearButtonEnabled(true);
    filterLabel->setBuddy(txtFilter);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    tblTracks = new QTableView(this);
    tblTracks->setObjectName(QStringLiteral("tblTracks"));
    tblTracks->setAccessibleName(QStringLiteral("Tracks"));
    tblTracks->setModel(model_);
    // The table does not take ownership of a delegate that is set on it, so the parent given here
    // is what deletes it.
    delegate_ = new PackDelegate(tblTracks);
    tblTracks->setItemDelegate(delegate_);
    // The view's own sorting stays off because connectControls ties the header's sort indicator
    // straight to the model's sort; with both, one click would sort twice. The header must
    // therefore be made clickable and show its indicator by hand.
    tblTracks->setSortingEnabled(false);
    tblTracks->horizontalHeader()->setSectionsClickable(true);
    tblTracks->horizontalHeader()->setSortIndicatorShown(true);
    // Column -1 shows no arrow, which fits a table still in the order its files were found. It is
    // set before the indicator is connected to the model, so it starts no sort.
    tblTracks->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tblTracks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblTracks->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    tblTracks->setWordWrap(false);
    // Fixed row heights and no row header: 50,000 rows scroll without measuring each one.
    QHeaderView* rows = tblTracks->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->hide();
    QHeaderView* columns = tblTracks->horizontalHeader();
    // The file and description columns get fixed widths, the others their header's width plus 28
    // pixels, but at least 60: a header of 20 pixels would give 48 and is raised to 60, one of 50
    // gives 78.
    for (int column = 0; column < model_->columnCount(); ++column) {
        const QString header = model_->headerData(column, Qt::Horizontal).toString();
        const int width = column == PackModel::kFileColumn ? 220
                          : column == PackModel::FieldColumn(Field::Desc)
                              ? 240
                              : fontMetrics().horizontalAdvance(header) + 28;
        columns->resizeSection(column, std::max(width, 60));
    }
    // Lets PackWindow::eventFilter see the table's key presses before the table handles them.
    tblTracks->installEventFilter(this);

    prgLoad = new QProgressBar(this);
    prgLoad->setObjectName(QStringLiteral("prgLoad"));
    prgLoad->setAccessibleName(QStringLiteral("Reading the tracks"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdSave = new QPushButton(QStringLiteral("Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setToolTip(QStringLiteral("Save every changed track (Ctrl+S)"));
    cmdRevert = new QPushButton(QStringLiteral("&Revert"), this);
    cmdRevert->setObjectName(QStringLiteral("cmdRevert"));
    cmdRevert->setToolTip(QStringLiteral("Drop the unsaved edits of the selected rows"));
    cmdExport = new QPushButton(QStringLiteral("&Export\u2026"), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdExport->setToolTip(QStringLiteral("Write the shown rows to a CSV or JSON file"));

    auto* top = new QHBoxLayout;
    top->addWidget(txtFolder, 1);
    top->addWidget(chkSubfolders);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(txtFilter, 1);
    filterRow->addWidget(lblCount);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdRevert);
    bottom->addWidget(cmdExport);
    bottom->addStretch(1);
    bottom->addWidget(prgLoad);
    bottom->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filterRow);
    layout->addWidget(tblTracks, 1);
    layout->addLayout(bottom);
    // The tab order starts at the table, where the window puts the focus, and reaches the
    // read-only folder box last.
    setTabOrder(tblTracks, txtFilter);
    setTabOrder(txtFilter, chkSubfolders);
    setTabOrder(chkSubfolders, cmdSave);
    setTabOrder(cmdSave, cmdRevert);
    setTabOrder(cmdRevert, cmdExport);
    setTabOrder(cmdExport, cmdCancel);
    setTabOrder(cmdCancel, txtFolder);

    filterTimer_ = new QTimer(this);
    // Every change of the filter text starts the timer anew, so five letters typed 100 ms apart
    // lead to one pass over the rows, 150 ms after the last letter.
    filterTimer_->setSingleShot(true);
    filterTimer_->setInterval(kFilterDelayMs);

    QUndoStack* undo = model_->undoStack();
    // Ctrl+Z undoes edits, and once there are none to undo, the last save.
    auto* undoAction = new QAction(QStringLiteral("Undo"), this);
    undoAction->setShortcuts(QKeySequence::Undo);
    // An action from the stack's createUndoAction would be disabled as soon as the stack is empty,
    // and Ctrl+Z could then never reach undoLastSave. This one stays enabled and chooses when it
    // is triggered.
    connect(undoAction, &QAction::triggered, this, [this, undo] {
        if (undo->canUndo())
            undo->undo();
        else
            undoLastSave();
    });
    // Redo covers the stack's edits alone; an undone save is not on the stack and does not come
    // back this way.
    QAction* redoAction = undo->createRedoAction(this, QStringLiteral("Redo"));
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                              QKeySequence(Qt::CTRL | Qt::Key_Y)});
    auto* saveAction = new QAction(QStringLiteral("Save"), this);
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, &PackWindow::cmdSave_Click);
    auto* findAction = new QAction(QStringLiteral("Filter"), this);
    findAction->setShortcut(QKeySequence::Find);
    connect(findAction, &QAction::triggered, txtFilter, [this] {
        txtFilter->setFocus();
        txtFilter->selectAll();
    });
    auto* closeAction = new QAction(QStringLiteral("Close"), this);
    closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    // The shortcuts of these actions work wherever the focus is in the window, because they belong
    // to the window and keep the default shortcut context.
    addActions({undoAction, redoAction, saveAction, findAction, closeAction});

    auto* pasteAction = new QAction(QStringLiteral("Paste"), tblTracks);
    pasteAction->setShortcut(QKeySequence::Paste);
    // Works only while the table itself has the focus, so an open cell editor and the filter box
    // keep their own paste; the same goes for copy below.
    pasteAction->setShortcutContext(Qt::WidgetShortcut);
    connect(pasteAction, &QAction::triggered, this, &PackWindow::tblTracks_Paste);
    auto* copyAction = new QAction(QStringLiteral("Copy"), tblTracks);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    connect(copyAction, &QAction::triggered, this, &PackWindow::tblTracks_Copy);
    tblTracks->addActions({copyAction, pasteAction});
}

void PackWindow::connectControls() {
    connect(txtFilter, &QLineEdit::textChanged, filterTimer_, qOverload<>(&QTimer::start));
    connect(filterTimer_, &QTimer::timeout, this, &PackWindow::txtFilter_TextChanged);
    connect(chkSubfolders, &QCheckBox::toggled, this, &PackWindow::chkSubfolders_Toggled);
    connect(cmdCancel, &QPushButton::clicked, this, &PackWindow::cmdCancel_Click);
    connect(cmdSave, &QPushButton::clicked, this, &PackWindow::cmdSave_Click);
    connect(cmdRevert, &QPushButton::clicked, this, &PackWindow::cmdRevert_Click);
    connect(cmdExport, &QPushButton::clicked, this, &PackWindow::cmdExport_Click);
    // A double-click edits a field's cell; on the file's name (or a grey row) it opens the track.
    // Not `activated`, which some desktops send on a single click.
    connect(tblTracks, &QTableView::doubleClicked, this, &PackWindow::tblTracks_DoubleClicked);
    connect(tblTracks->horizontalHeader(), &QHeaderView::sortIndicatorChanged, model_,
            &PackModel::sort);
    connect(delegate_, &PackDelegate::fillRequested, this, &PackWindow::tblTracks_Fill);
    connect(model_, &PackModel::editedChanged, this, &QWidget::setWindowModified);
    connect(model_, &PackModel::countsChanged, this, &PackWindow::showCounts);
    // An edit can change the number of edited tracks without changing how many rows there are, so
    // countsChanged alone would leave the label behind.
    connect(model_, &PackModel::dataChanged, this, &PackWindow::showCounts);
    connect(loader_, &PackLoader::tracksRead, this, &PackWindow::loader_TracksRead);
    connect(loader_, &PackLoader::progress, this, &PackWindow::loader_Progress);
    connect(loader_, &PackLoader::finished, this, &PackWindow::loader_Finished);
}

// ---- Loading -------------------------------------------------------------------------------

bool PackWindow::openFolder(const fs::path& folder) {
    // Must come before folder_ changes: if the user chooses to save, save() builds its paths from
    // folder_, which still has to be the folder these rows came from. On Cancel the old table
    // stays untouched.
    if (!mayDropEdits())
        return false;
    folder_ = folder;
    txtFolder->setText(DisplayName(folder));
    setWindowTitle(QStringLiteral("Pennarow - %1[*]").arg(DisplayName(folder)));
    startLoad();
    return true;
}

bool PackWindow::loading() const {
    return loader_->running();
}

// Callers ask mayDropEdits first, because clearing the model drops the rows together with their
// edits. loader_Finished puts back the controls that are changed here.
void PackWindow::startLoad() {
    model_->clear();
    loadNote_ = QStringLiteral("reading\u2026");
    // A range from 0 to 0 makes Qt show a busy bar instead of a percentage.
    prgLoad->setRange(0, 0);
    prgLoad->show();
    cmdCancel->show();
    cmdSave->setEnabled(false);
    loader_->start(folder_, chkSubfolders->isChecked());
    showCounts();
}

void PackWindow::chkSubfolders_Toggled() {
    // With no folder open there is nothing to read again; the next startLoad looks at the box
    // itself.
    if (folder_.empty())
        return;
    // The box has already changed when this runs, so a Cancel has to turn it back. The blocker
    // keeps that from sending toggled again, which would bring up the same question a second time.
    if (!mayDropEdits()) {
        const QSignalBlocker block(chkSubfolders);
        chkSubfolders->setChecked(!chkSubfolders->isChecked());
        return;
    }
    startLoad();
}

// Only asks the loader to stop; the bar and the buttons are put back in loader_Finished.
void PackWindow::cmdCancel_Click() {
    loader_->cancel();
}

// Moves the batch out of the signal's own vector, so a slot called after this one must not count
// on its contents.
void PackWindow::loader_TracksRead(std::vector<PackTrack>& tracks) {
    // Looked at before the append, which would make the answer false. It counts shown rows, so it
    // is also true while the filter hides whatever has been read so far; a current cell the user
    // already has is left alone.
    const bool first = model_->rowCount() == 0;
    model_->append(std::move(tracks));
    // The keyboard starts on the first cell.
    if (first && model_->rowCount() > 0 && !tblTracks->currentIndex().isValid())
        tblTracks->setCurrentIndex(model_->index(0, 0));
}

void PackWindow::loader_Progress(std::size_t read) {
    // How many files the walk will find is not known ahead: the bar only shows it is busy.
    prgLoad->setFormat(QStringLiteral("%1 files read").arg(read));
    prgLoad->setTextVisible(true);
    prgLoad->setAccessibleDescription(prgLoad->format());
}

void PackWindow::loader_Finished(bool cancelled, std::error_code error) {
    prgLoad->hide();
    cmdCancel->hide();
    cmdSave->setEnabled(true);
    // The rows came in batches, so the chosen column is sorted once more over the whole table.
    // Without one (-1) the rows keep the order they were found in.
    if (model_->sortColumn() >= 0)
        model_->sort(model_->sortColumn(), model_->sortOrder());
    loadNote_.clear();
    // An error goes before a cancel: if both are reported, the label and the message speak of the
    // error. After a plain end the note stays empty.
    if (error) {
        loadNote_ = QStringLiteral("the folder cannot be listed");
        message(MessageIcon::Error, FolderUnreadableText(DisplayName(folder_), ReasonText(error)));
    } else if (cancelled) {
        loadNote_ = QStringLiteral("reading was cancelled");
    }
    showCounts();
    emit loaded();
}

// Puts the label together from the model each time instead of keeping counts of its own. With a
// filter, edits and a running load it reads like "12 of 500 tracks shown, 3 edited (reading…)";
// when no row is hidden the first part is just "500 tracks".
void PackWindow::showCounts() {
    const std::size_t total = model_->trackCount();
    const auto shown = static_cast<std::size_t>(model_->rowCount());
    QString text = shown == total ? QStringLiteral("%1 tracks").arg(total)
                                  : QStringLiteral("%1 of %2 tracks shown").arg(shown).arg(total);
    if (const std::size_t edited = model_->editedTrackCount(); edited > 0)
        text += QStringLiteral(", %1 edited").arg(edited);
    if (!loadNote_.isEmpty())
        text += QStringLiteral(" (%1)").arg(loadNote_);
    lblCount->setText(text);
}

// ---- Filter and table ----------------------------------------------------------------------

void PackWindow::txtFilter_TextChanged() {
    // Called by filterTimer_, not for each keystroke. The filter may hide the row of the current
    // cell and leave none current; the first cell then takes over, so that the keyboard still has
    // a place in the table.
    model_->setFilter(txtFilter->text());
    if (!tblTracks->currentIndex().isValid() && model_->rowCount() > 0)
        tblTracks->setCurrentIndex(model_->index(0, 0));
}

// Gives shown rows, not track indexes, in ascending order and each once. One selected cell is
// enough to bring in its row: ranges 2 to 4 and 4 to 5 with the current cell in row 7 give 2, 3,
// 4, 5, 7.
std::vector<int> PackWindow::selectedRows() const {
    // By ranges: Ctrl+A over 50,000 rows is one range, not 650,000 indexes.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : tblTracks->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    // The cell being typed into takes the value too.
    if (const QModelIndex current = tblTracks->currentIndex(); current.isValid())
        rows.push_back(current.row());
    // std::unique drops only equal neighbours, so the rows must be sorted first. Ranges overlap in
    // rows when cells of several columns are selected.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool PackWindow::eventFilter(QObject* watched, QEvent* event) {
    // While a cell is being edited its editor has the keys, not the table.
    if (watched == tblTracks && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = tblTracks->currentIndex();
        if (IsCtrlEnter(*key) && current.isValid()) {
            // With no editor open, the value of the current cell itself is what goes into the
            // selected rows.
            tblTracks_Fill(current.data(Qt::EditRole).toString());
            return true;
        }
        // The keypad's Enter carries KeypadModifier, which is masked out so that both keys open
        // the track, while Shift or Alt with Enter goes on to the table. Returning true keeps the
        // table from handling the key as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && current.isValid()) {
            tblTracks_Activated(current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Reached from the cell editor and from the table's key filter. The column is the current cell's;
// other columns in the selection only add their rows.
void PackWindow::tblTracks_Fill(const QString& text) {
    const QModelIndex current = tblTracks->currentIndex();
    if (current.isValid())
        model_->fill(current.column(), selectedRows(), text);
}

void PackWindow::tblTracks_Paste() {
    // A clipboard without text gives an empty string, which must not be taken as a value that
    // blanks the cells.
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        model_->paste(tblTracks->currentIndex(), selectedRows(), text);
}

void PackWindow::tblTracks_Copy() {
    // The selection does not promise an order. Model indexes compare by row and then by column, so
    // sorting puts the cells in reading order, which the separators below depend on.
    QModelIndexList cells = tblTracks->selectionModel()->selectedIndexes();
    std::sort(cells.begin(), cells.end());
    QString text;
    int row = -1;
    for (const QModelIndex& cell : cells) {
        // The row starts at -1, so nothing is put before the first cell. Cells a and b in one row
        // and c in the next come out as a, tab, b, line break, c.
        if (row >= 0)
            text += cell.row() == row ? QLatin1Char('\t') : QLatin1Char('\n');
        row = cell.row();
        text += cell.data(Qt::EditRole).toString();
    }
    // With nothing selected, or only a single empty cell, the clipboard keeps what it had.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text + QLatin1Char('\n'));
}

// The view's own edit trigger already opens an editor on an editable cell, so only the other cells
// are passed on.
void PackWindow::tblTracks_DoubleClicked(const QModelIndex& index) {
    if (!(model_->flags(index) & Qt::ItemIsEditable))
        tblTracks_Activated(index);
}

void PackWindow::tblTracks_Activated(const QModelIndex& index) {
    // A row number is not a track index once the table is sorted or filtered, so it goes through
    // trackAt. The track's file is relative and needs the folder in front.
    if (index.isValid())
        emit trackOpenRequested(folder_ / model_->track(model_->trackAt(index.row())).file);
}

void PackWindow::cmdRevert_Click() {
    // An open editor would otherwise write its text after the revert and leave a new edit in a row
    // just reverted.
    commitEdit();
    model_->revert(selectedRows());
}

// For the cell being edited indexWidget gives the open editor, otherwise null, so this does
// nothing when no cell is open. It has to run before edits are read, dropped or counted, or the
// text still being typed would be missed.
void PackWindow::commitEdit() {
    if (QWidget* editor = tblTracks->indexWidget(tblTracks->currentIndex()))
        delegate_->commit(editor);
}

// ---- Save ----------------------------------------------------------------------------------

namespace {

// One track of a save, from its fresh read to its outcome.
struct SaveItem {
    // Index into the model's tracks, not a shown row, so sorting or filtering does not change what
    // it means.
    std::size_t track;
    fs::path path;
    // The name relative to the table's folder, as messages and the summary show it.
    QString shown;
    std::vector<FieldChange> changes;
    // What the file held when save() read it again. The plan is made from this, and the planner
    // refuses the file if it no longer holds the same.
    TrackInfo current;
    // Empty until save() has read all files and asked about those changed on disk.
    PackFilePlan plan;
};

QString ChangedOnDiskText(const std::vector<QString>& files) {
    QString text = QStringLiteral("These track files have changed on disk since the table read "
                                  "them:\n");
    // With 25 files the first 20 are named and the last line speaks of 5 more.
    for (std::size_t i = 0; i < std::min(files.size(), kListedFiles); ++i)
        text += QLatin1Char('\n') + files[i];
    text += MoreFiles(files.size() - std::min(files.size(), kListedFiles));
    text += QStringLiteral("\n\nSave anyway writes only the cells you edited into them and keeps "
                           "the rest of what they now hold; Cancel saves nothing.");
    return text;
}

// One warning for every file that would not read back as the table shows it, or whose edited
// values are not what their labels ask for.
QString PackSaveWarningText(const std::vector<const SaveItem*>& items) {
    QString text = QStringLiteral("Before saving, look at these fields: their values are not "
                                  "what their labels ask for, or Pennarow would read them back "
                                  "differently from what the table shows.\n");
    std::size_t listed = 0;
    for (const SaveItem* item : items) {
        // The count is compared before it goes up, so the 21st item ends the loop and exactly 20
        // are listed.
        if (listed++ == kListedFiles)
            break;
        text += QLatin1Char('\n') + item->shown + QLatin1Char(':');
        for (const ValueWarning& warning : item->plan.values) {
            const QString words = FieldWords(warning.field);
            // The value comes from the planned fields, so the warning judges what would be written
            // rather than the text as typed.
            const QString value = BoxTextFromField(FieldValue(item->plan.plan.next, warning.field), 0);
            text += QStringLiteral("\n    ") +
                    QString::fromStdString(ValueProblemText(warning.problem, warning.field,
                                                            words.toStdString(),
                                                            value.toStdString(), true));
        }
        for (const FieldMismatch& m : item->plan.readBack.mismatches) {
            // The description may span several lines; Elided then brings it down to one for the
            // message.
            const QString readBack = m.field == Field::Desc ? MultiLineTextFromField(m.readBack)
                                                            : BoxTextFromField(m.readBack, 0);
            // All three texts go into one arg call, which replaces its places in a single pass.
            // With calls in a chain, a value that itself contains "%3" would be filled in as a
            // place of the message.
            text += QStringLiteral("\n    %1 would read back as \"%2\" (%3)")
                        .arg(FieldLabel(m.field), Elided(readBack), ReadBackWhy(m.reason));
        }
        // The advice appears only when the check found a number of characters to drop.
        if (item->plan.readBack.descShrink > 0)
            text += QStringLiteral("\n    With %1 characters fewer in %2, every field would "
                                   "read back.")
                        .arg(QString::number(item->plan.readBack.descShrink),
                             FieldLabel(Field::Desc));
    }
    text += MoreFiles(items.size() - std::min(items.size(), kListedFiles));
    return text;
}

// Every planned block has exactly kBlockSize bytes: a shorter one is filled up with zero bytes,
// and resize would cut a longer one.
std::string PaddedBlock(const TrackInfo& info) {
    std::string block = ComposeBlock(info);
    block.resize(kBlockSize, '\0');
    return block;
}

} // namespace

void PackWindow::cmdSave_Click() {
    save();
}

// Works in stages: read every edited file again, ask about those changed on disk, plan, ask about
// doubtful values, then write the rest as one batch. Both questions come before anything is
// written or marked as saved, so Cancel leaves files and edits as they were. The result is true
// only when no edits remain, which mayDropEdits relies on.
bool PackWindow::save() {
    commitEdit();
    // Disabling the button is not enough, since Ctrl+S and mayDropEdits come here without it.
    if (loading()) {
        message(MessageIcon::Information,
                QStringLiteral("Nothing was saved: the table is still reading the tracks."));
        return false;
    }
    const std::vector<std::size_t> edited = model_->editedTracks();
    // Having nothing to save counts as success, and no message is shown.
    if (edited.empty())
        return true;
    const WaitCursor wait(*this);

    std::vector<PackFileOutcome> outcomes;
    // Notes a file that is not saved and why. The other files go on, and since setSaved is not
    // called for this one, its edits stay in the table.
    const auto refuse = [&outcomes](const QString& file, const std::string& reason) {
        outcomes.push_back({file.toStdString(), PackFileResult::Refused, reason});
    };
    // Each file is read again first: it may have changed or gone since the table read it.
    std::vector<SaveItem> items;
    std::vector<QString> changedOnDisk;
    for (const std::size_t track : edited) {
        const PackTrack& t = model_->track(track);
        SaveItem item{track, folder_ / t.file, DisplayName(t.file), model_->changes(track), {}, {}};
        ReadResult read = ReadTrackInfo(item.path);
        if (read.outcome == ReadOutcome::NotSupported) {
            refuse(item.shown, "it no longer begins with a track info block");
            continue;
        }
        if (read.outcome == ReadOutcome::ReadFailed) {
            refuse(item.shown, "cannot be read: " + ReasonText(read.error).toStdString());
            continue;
        }
        // Compared with the fields as the table read them, not with the edits, so this finds only
        // changes made outside the table.
        if (read.info != t.fields.info())
            changedOnDisk.push_back(item.shown);
        // Moved only after the comparison above. Planning from the fresh fields keeps what another
        // program has since written into fields the user did not edit.
        item.current = std::move(read.info);
        items.push_back(std::move(item));
    }
    if (!changedOnDisk.empty() &&
        sink_->ask(this, MessageIcon::Warning, ChangedOnDiskText(changedOnDisk),
                   {Answer::SaveAnyway, Answer::Cancel}) != Answer::SaveAnyway)
        return false;

    // Both lists point into items, which must not grow or be reordered from here on.
    std::vector<const SaveItem*> writes;
    std::vector<const SaveItem*> warned;
    for (SaveItem& item : items) {
        item.plan = PlanPackFile(item.current, item.changes);
        switch (item.plan.plan.outcome) {
        case PlanOutcome::Unchanged:
            // The edits ask for nothing that the file does not already hold, so it is not written.
            // The model is told only further down, because the user may still cancel.
            outcomes.push_back({item.shown.toStdString(), PackFileResult::Unchanged, {}});
            break;
        case PlanOutcome::Refused:
            refuse(item.shown, DescribeRefusal(item.plan.plan));
            break;
        case PlanOutcome::Write:
            // Each warned file is also among the writes: after "Save anyway" it is written like
            // the others.
            writes.push_back(&item);
            if (item.plan.warns())
                warned.push_back(&item);
            break;
        }
    }
    if (!warned.empty() &&
        sink_->ask(this, MessageIcon::Warning, PackSaveWarningText(warned),
                   {Answer::SaveAnyway, Answer::Cancel}) != Answer::SaveAnyway)
        return false;

    // Waits until both questions are answered; doing this in the planning loop would drop edits of
    // a save that was then cancelled.
    for (const SaveItem& item : items) {
        if (item.plan.plan.outcome == PlanOutcome::Unchanged)
            model_->setSaved(item.track, item.current);
    }
    // One batch, so that the whole save is one journal entry and one undo. Each file is
    // written only while it still holds what the plan was made from.
    std::vector<BatchTrack> batch;
    // The batch has the order of writes, and both the planner's index and the reports in
    // result.tracks are used as positions in writes.
    for (const SaveItem* item : writes)
        batch.push_back({item->path, std::nullopt});
    const TrackPlanner planner = [&writes](std::size_t index, std::string_view current) {
        const SaveItem& item = *writes[index];
        TrackPlan plan;
        // Time passes between the fresh read and this call, above all while a question is open. If
        // the fields differ by now, the file is refused instead of being overwritten from an
        // outdated plan.
        if (WalkBlock(current) != item.current) {
            plan.verdict = PlanVerdict::Refuse;
            plan.reason = "it changed on disk while it was being saved";
            return plan;
        }
        // Key text the reader cannot reach would be replaced by what the table shows for it,
        // which is not what the file holds there.
        std::vector<Field> edited;
        for (const FieldChange& change : item.changes)
            edited.push_back(change.field);
        if (const std::vector<Field> unread = UnreadTextReplaced(current, edited); !unread.empty()) {
            std::vector<std::string> names;
            for (const Field field : unread)
                names.push_back(FieldWords(field).toStdString());
            plan.verdict = PlanVerdict::Refuse;
            plan.reason = PastReachText(names);
            return plan;
        }
        plan.verdict = PlanVerdict::Write;
        plan.bytes = PaddedBlock(item.plan.plan.next);
        return plan;
    };
    BatchOptions options;
    options.command = "Save in the table of " + DisplayName(folder_).toStdString();
    options.journalFolder = journalFolder_;
    const BatchResult result = WriteBatch(batch, planner, options);
    // Entry 0 stands for no journal entry; lastSave_ then keeps pointing to the save before.
    if (result.entry != 0)
        lastSave_ = result.entry;
    if (result.outcome == BatchOutcome::JournalFailed) {
        message(MessageIcon::Error,
                QStringLiteral("Nothing was saved: the record that lets a save be undone "
                               "cannot be written.\n\n%1")
                    .arg(ReasonText(result.journalError)));
        return false;
    }
    // The launcher's messages, each kept once: ten files with the same message add one sentence to
    // the summary.
    std::vector<QString> checker;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const SaveItem& item = *writes[i];
        const TrackReport& report = result.tracks[i];
        // A file that was not written skips setSaved below, so its row stays edited and save()
        // returns false.
        if (report.outcome != TrackOutcome::Written) {
            refuse(item.shown, report.outcome == TrackOutcome::Refused
                                   ? report.reason
                                   : DescribeTrackOutcome(report));
            continue;
        }
        outcomes.push_back({item.shown.toStdString(), PackFileResult::Saved, {}});
        const QString started =
            launcher_->launch(appFolder_, FolderWithoutSeparator(item.path.parent_path().native()),
                              item.path.filename());
        if (!started.isEmpty() && std::find(checker.begin(), checker.end(), started) == checker.end())
            checker.push_back(started);
        // The new block is run through the reader again, so the row shows what reading the file
        // would give, even where a value does not read back as it was typed.
        model_->setSaved(item.track, WalkBlock(ComposeBlock(item.plan.plan.next)));
    }
    // What was saved is undone through the journal, not through edits that no longer stand.
    model_->undoStack()->clear();

    const bool refused = std::any_of(outcomes.begin(), outcomes.end(), [](const auto& o) {
        return o.result == PackFileResult::Refused;
    });
    QString summary = QString::fromStdString(PackSaveSummary(outcomes)) + QLatin1Char('.');
    for (const QString& text : checker)
        summary += QLatin1Char(' ') + text + QLatin1Char('.');
    message(refused ? MessageIcon::Warning : MessageIcon::Information, summary);
    // False while a refused file still has edits, so a window being closed with "Save" stays open
    // instead of losing them.
    return !model_->edited();
}

// Finds the entry of lastSave_ in the journal, asks, has UndoEntry put the files back and then
// reads the restored ones into the table again. True only if no file was refused.
bool PackWindow::undoLastSave() {
    if (loading())
        return false;
    std::vector<JournalEntry> entries;
    std::error_code error;
    // Without a save to undo the journal is not opened at all; the list stays empty and the search
    // below ends in the message that there is none.
    if (lastSave_ != 0) {
        Journal::OpenResult opened =
            Journal::Open(journalFolder_.empty() ? DefaultJournalFolder() : journalFolder_);
        error = opened.error ? opened.error : opened.journal.Read(entries);
    }
    // The iterator points into entries, which must stay unchanged until the end of the method.
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [this](const JournalEntry& e) { return e.number == lastSave_; });
    // Comes here for three reasons: no save yet, a journal that could not be read, or an entry
    // that is no longer in it. Only the second sets error and gets its own text.
    if (entry == entries.end()) {
        message(MessageIcon::Information,
                error ? QStringLiteral("Nothing was undone: the journal cannot be read.\n\n%1")
                            .arg(ReasonText(error))
                      : QStringLiteral("This table has no save to undo."));
        return false;
    }
    // Files that the save listed but did not write are left out of the number in the question.
    const auto written = static_cast<std::size_t>(std::count_if(
        entry->tracks.begin(), entry->tracks.end(), [](const JournalTrack& t) { return t.written; }));
    if (sink_->ask(this, MessageIcon::Warning,
                   QStringLiteral("Undo the last save of this table? Its %1 track files go back "
                                  "to what they held before it; one changed since is left as "
                                  "it is.")
                       .arg(written),
                   {Answer::Undo, Answer::Cancel}) != Answer::Undo)
        return false;

    const WaitCursor wait(*this);
    BatchOptions options;
    options.command = "Undo the last save in the table of " + DisplayName(folder_).toStdString();
    options.journalFolder = journalFolder_;
    const BatchResult undone = UndoEntry(*entry, options);
    // Returns before lastSave_ is cleared, so the same undo can be tried again.
    if (undone.outcome == BatchOutcome::JournalFailed) {
        message(MessageIcon::Error,
                QStringLiteral("Nothing was undone: the record that lets a save be undone "
                               "cannot be written.\n\n%1")
                    .arg(ReasonText(undone.journalError)));
        return false;
    }
    // The rows of the undone files show what the files hold again; their edits stay.
    std::map<fs::path::string_type, std::size_t> rows;
    // Maps each relative path to its track, so that restored files find their rows without a pass
    // over the whole table for each.
    for (std::size_t track = 0; track < model_->trackCount(); ++track)
        rows.emplace(model_->track(track).file.native(), track);
    std::vector<PackFileOutcome> outcomes;
    for (std::size_t i = 0; i < undone.tracks.size() && i < entry->tracks.size(); ++i) {
        const fs::path& file = entry->tracks[i].file;
        // Below /tracks the file /tracks/a/x becomes a/x, the form the table keeps. Where no
        // relative path exists the result is empty, and the full path is shown instead.
        fs::path relative = file.lexically_relative(fs::absolute(folder_, error));
        const QString shown = DisplayName(relative.empty() ? file : relative);
        const TrackReport& report = undone.tracks[i];
        // Only Written leaves the switch by break and goes on to refresh the row; the other
        // outcomes continue with the next file, as nothing in theirs was put back.
        switch (report.outcome) {
        case TrackOutcome::Written:
            outcomes.push_back({shown.toStdString(), PackFileResult::Saved, {}});
            break;
        case TrackOutcome::Left:
            outcomes.push_back({shown.toStdString(), PackFileResult::Unchanged, {}});
            continue;
        default:
            outcomes.push_back({shown.toStdString(), PackFileResult::Refused,
                                report.outcome == TrackOutcome::Refused
                                    ? report.reason
                                    : DescribeTrackOutcome(report)});
            continue;
        }
        // A restored file may have no row, for instance when another folder has been opened since
        // the save; it then still counts in the summary.
        if (const auto row = rows.find(relative.native()); row != rows.end()) {
            if (const ReadResult read = ReadTrackInfo(file); read.outcome == ReadOutcome::Supported)
                model_->setFields(row->second, read.info);
        }
    }
    // Cleared even if some files were refused, so this save is not offered again and a further
    // Ctrl+Z does not go back to an earlier one.
    lastSave_ = 0;
    const std::string summary = PackSaveSummary(outcomes, "undone");
    const bool refused = std::any_of(outcomes.begin(), outcomes.end(), [](const auto& o) {
        return o.result == PackFileResult::Refused;
    });
    message(refused ? MessageIcon::Warning : MessageIcon::Information,
            QString::fromStdString(summary) + QLatin1Char('.'));
    return !refused;
}

// ---- Export --------------------------------------------------------------------------------

bool PackWindow::exportRows(const fs::path& file, ExportFormat format) {
    // The whole text is built in memory before the target is opened. Rows come in the order shown,
    // without those the filter hides, and their values include edits not yet saved.
    std::string out;
    if (format == ExportFormat::Csv)
        out = CsvHeader();
    else
        out = "[";
    for (int row = 0; row < model_->rowCount(); ++row) {
        const std::size_t track = model_->trackAt(row);
        const PackTrack& t = model_->track(track);
        const std::string name = DisplayName(t.file).toStdString();
        if (format == ExportFormat::Csv) {
            // CSV leaves out files without fields, while JSON gets a record with the reason for
            // them.
            if (t.outcome == ReadOutcome::Supported)
                out += CsvRow(name, model_->shownInfo(track));
            continue;
        }
        // Every row gives exactly one JSON record, so the row number alone tells whether a comma
        // is needed.
        out += row == 0 ? "\n  " : ",\n  ";
        if (t.outcome == ReadOutcome::Supported)
            AppendJsonRecord(name, model_->shownInfo(track), out);
        else
            AppendJsonFailure(name, t.outcome, t.reason, out);
    }
    // With no rows the text becomes "[]" on one line; otherwise the closing bracket gets a line of
    // its own.
    if (format == ExportFormat::Json)
        out += model_->rowCount() == 0 ? "]\n" : "\n]\n";

    // Written beside the target and put in its place whole, so that a failure leaves no half
    // file.
    QSaveFile saved(DisplayName(file));
    // Only commit puts the new file in the target's place. If opening or writing fails, or fewer
    // bytes are taken than given, commit is not reached and an existing file stays as it was.
    if (!saved.open(QIODevice::WriteOnly) ||
        saved.write(out.data(), static_cast<qint64>(out.size())) !=
            static_cast<qint64>(out.size()) ||
        !saved.commit()) {
        message(MessageIcon::Error,
                QStringLiteral("Pennarow could not write the file\n%1\n\n%2")
                    .arg(DisplayName(file), saved.errorString()));
        return false;
    }
    return true;
}

void PackWindow::cmdExport_Click() {
    // Takes in the text of an open cell editor, which the exported rows would otherwise lack.
    commitEdit();
    QString filter;
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export the shown rows"), DisplayName(folder_ / "tracks.csv"),
        QStringLiteral("CSV (*.csv);;JSON (*.json)"), &filter);
    if (chosen.isEmpty())
        return;
    // A known ending decides, whatever its letter case: "a.JSON" gives JSON, and "a.csv" gives CSV
    // even with the JSON filter chosen. Any other name, such as "a" or "a.txt", follows the
    // filter.
    const bool json = chosen.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) ||
                      (!chosen.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
                       filter.startsWith(QStringLiteral("JSON")));
    exportRows(PathFromText(chosen), json ? ExportFormat::Json : ExportFormat::Csv);
}

// ---- Unsaved edits -------------------------------------------------------------------------

bool PackWindow::mayDropEdits() {
    // True tells the caller that the edits may go: there are none, they were saved, or the user
    // gave them up. Discard removes nothing here; that happens when the caller clears the table or
    // closes the window.
    commitEdit();
    if (!model_->edited())
        return true;
    const QString text = QStringLiteral("Save the changes to %1 track files in\n%2?")
                             .arg(model_->editedTrackCount())
                             .arg(DisplayName(folder_));
    switch (sink_->ask(this, MessageIcon::Warning, text,
                       {Answer::Save, Answer::Discard, Answer::Cancel})) {
    case Answer::Save:
        // If a file is refused or a question inside save() is cancelled, this is false and the
        // caller's action stops too.
        return save();
    case Answer::Discard:
        return true;
    // Apart from Cancel these answers are not offered here. With no default label, a compiler can
    // point out an answer added later.
    case Answer::SaveAnyway:
    case Answer::Reload:
    case Answer::Overwrite:
    case Answer::Undo:
    case Answer::Cancel:
        break;
    }
    return false;
}

void PackWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open with its edits.
    if (!mayDropEdits()) {
        event->ignore();
        return;
    }
    // Comes after the question, so a close that the user cancels does not break off a running
    // load.
    loader_->cancel();
    event->accept();
}

// Notices go through the sink rather than straight to a message box, so a sink passed to the
// constructor receives them all.
void PackWindow::message(MessageIcon icon, const QString& text) {
    sink_->show(this, icon, text);
}

} // namespace pennarow

#include "pack_window.moc"
