// SPDX-License-Identifier: GPL-3.0-or-later
// The real pack window on a folder of track files: loading, editing by keyboard, saving with
// its questions, and the way there from the editor window and back.

#include "pack_model.h"
#include "window_fixture.h"

#include <pennarow/batch_write.h>
#include <pennarow/format.h>
#include <pennarow/journal.h>
#include <pennarow/pack_window.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>

namespace pennarow::testing {

namespace {

// Drives the pack window with synthetic keys and clicks over a folder of small track files, then
// compares what it shows, asks and writes with expected texts and bytes. PackFixture writes the
// folder, openPack() shows the window and waits for the first load, and the tests then act through
// the table or straight on the model. Results are read from the files on disk, from the questions
// and messages kept in sink, and from the starts kept in launcher. An answer has to be put into
// sink.answers before the action that asks; with none queued, the tests count on Cancel.
constexpr int kAuthor = PackModel::FieldColumn(Field::Author);
constexpr int kName = PackModel::FieldColumn(Field::Name);

// Differs from MonzaInfo() in Name alone, so a test can rebuild a file's expected bytes later with
// TrackBytes(Named("a")).
TrackInfo Named(const char* name) {
    TrackInfo info = MonzaInfo();
    info.Name = name;
    return info;
}

// The pack window on the fixture's tracks folder: a.dat, b.dat, c.dat, d.dat and a damaged
// bad.dat, read to the end.
class PackFixture : public WindowFixture {
public:
    // The files are written before a window exists, so the first load finds them all. Each good
    // track's Name is its file name without the ending, which lets a cell's text tell which row it
    // belongs to.
    PackFixture() {
        for (const char* name : {"a", "b", "c", "d"})
            writeTrack(std::string(name) + ".dat", Named(name));
        WriteBytes(tracks / "bad.dat", "not a track at all");
    }

    // Both folders are set before load(), and editThreeRowsAndSaveThemByteForByte() later opens
    // the same app / "journal" to look at the entries. Failures end in qFatal() because QVERIFY
    // expands to a plain return, which cannot leave a function that returns a reference.
    PackWindow& openPack() {
        pack = std::make_unique<PackWindow>(sink, launcher);
        pack->setAppFolder(app);
        pack->setJournalFolder(app / "journal");
        pack->show();
        if (!QTest::qWaitForWindowExposed(pack.get()))
            qFatal("The pack window was not shown");
        load();
        return *pack;
    }

    // Relies on loaded arriving through the event loop after openFolder() has returned:
    // QSignalSpy::wait() counts just the signals that come while it waits, so one emitted inside
    // openFolder() would end in the timeout.
    void load() {
        QSignalSpy loaded(pack.get(), &PackWindow::loaded);
        pack->openFolder(tracks);
        if (!loaded.wait(10000))
            qFatal("The pack window did not load");
    }

    // Looks the table up by its object name, so renaming tblTracks in the window makes this return
    // null. Needs openPack() first, as do the other helpers that go through pack.
    QTableView* table() const { return pack->findChild<QTableView*>(QStringLiteral("tblTracks")); }
    PackModel& model() const { return pack->model(); }

    // Searches the rows as the model shows them now, so the result follows sorting and filtering
    // and must not be kept across either. File names are compared as Latin-1 with the text in
    // column 0.
    int rowOf(const char* file) const {
        for (int row = 0; row < model().rowCount(); ++row) {
            if (model().index(row, 0).data().toString() == QString::fromLatin1(file))
                return row;
        }
        // Tests use -1 to show that a file is not listed; an index made from it is invalid.
        return -1;
    }

    // Selects one cell per file, all in the same column, and makes the first file's cell current,
    // because typing goes into the current cell. The list must not be empty, since its first
    // element is read without a check.
    void selectRows(std::initializer_list<const char*> files, int column) const {
        QItemSelectionModel* selection = table()->selectionModel();
        selection->clearSelection();
        for (const char* file : files)
            selection->select(model().index(rowOf(file), column), QItemSelectionModel::Select);
        // NoUpdate moves the current cell without touching the selection built above; a selecting
        // flag here could drop the other rows, and a fill would then reach fewer files.
        table()->selectionModel()->setCurrentIndex(model().index(rowOf(*files.begin()), column),
                                                   QItemSelectionModel::NoUpdate);
    }

    // Types into the current cell and ends with Ctrl+Enter: the value goes into every selected row.
    void typeAndFill(const QString& text) const {
        // The table needs the focus first, so that the focus widget found after the first key is
        // the cell editor that the key opened.
        table()->setFocus();
        // The first character goes to the table and opens the editor; the rest must go to the
        // editor itself. For "Zed Racing" the table gets "Z" and the editor "ed Racing".
        QTest::keyClicks(table(), text.left(1));
        QWidget* editor = QApplication::focusWidget();
        Q_ASSERT(editor != table());
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    }

    // Null until openPack() runs. As a member of the derived class it is destroyed before the
    // members of WindowFixture, so the window goes before what it was given from there.
    std::unique_ptr<PackWindow> pack;
};

// Takes the info by value, so the caller's copy keeps its old Author and can still serve as the
// expected state before the edit.
TrackInfo WithAuthor(TrackInfo info, const char* author) {
    info.Author = author;
    return info;
}

} // namespace

// Qt Test runs the private slots one after another, and each builds its own PackFixture, so no
// slot depends on files or edits left by an earlier one.
class PackWindowTest : public QObject {
    Q_OBJECT

private slots:
    void loadsEveryTrackAndStartsOnTheFirstCell() {
        PackFixture f;
        PackWindow& pack = f.openPack();
        QCOMPARE(f.model().rowCount(), 5);
        // The damaged file still gets a row, which makes five rows out of four readable tracks,
        // and its Track Name cell holds the reason instead of a name.
        const int bad = f.rowOf("bad.dat");
        QVERIFY(bad >= 0);
        QCOMPARE(f.model().index(bad, kName).data().toString(),
                 QString::fromLatin1(kNoBlockReason.data()));
        // Focus and current cell are checked together: with both in place the user can type or
        // move at once, without clicking into the table first.
        QCOMPARE(QApplication::focusWidget(), f.table());
        QCOMPARE(f.table()->currentIndex(), f.model().index(0, 0));
        QCOMPARE(pack.findChild<QLabel*>(QStringLiteral("lblCount"))->text(),
                 QStringLiteral("5 tracks"));
        QVERIFY(!pack.isWindowModified());
        // What a screen reader is told: the headers' words and the cells' texts.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.table());
        QVERIFY(table != nullptr && table->tableInterface() != nullptr);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Tracks"));
        QCOMPARE(table->tableInterface()->cellAt(f.rowOf("a.dat"), kName)->text(QAccessible::Name),
                 QStringLiteral("a"));
        QCOMPARE(table->tableInterface()->columnDescription(kName), QStringLiteral("Track Name"));
        // A header click sorts.
        QHeaderView* header = f.table()->horizontalHeader();
        // The position is five pixels into the column's header section, in viewport coordinates,
        // because the header's viewport is what receives the mouse. The second click on the same
        // section turns the order to descending, leaving d, c, b, a and then bad.dat.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(kName) + 5, 5));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(kName) + 5, 5));
        QCOMPARE(f.model().index(0, kName).data().toString(), QStringLiteral("d"));
        QCOMPARE(f.model().index(4, 0).data().toString(), QStringLiteral("bad.dat"));

        // A double-click on a file's name opens the track; on a field it edits the cell.
        QSignalSpy opened(&pack, &PackWindow::trackOpenRequested);
        // An item view accepts a double-click just on the cell that was pressed last, so a plain
        // click on the same spot goes first.
        const auto doubleClick = [&](int row, int column) {
            const QPoint at = f.table()->visualRect(f.model().index(row, column)).center();
            QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(f.table()->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(1, kName);
        QCOMPARE(opened.count(), 0);
        // indexWidget() returns the editor open on a cell, so a non-null result shows that the
        // double-click began an edit instead of opening the track.
        QVERIFY(f.table()->indexWidget(f.model().index(1, kName)) != nullptr);
        // Escape closes that editor without a change, so the next double-click starts from a table
        // that is not being edited.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        doubleClick(1, 0);
        QCOMPARE(opened.count(), 1);
        // Row 1 is c.dat because the descending sort by name from above still holds: d is row 0
        // and c is row 1.
        QCOMPARE(opened.front().front().value<fs::path>(), f.tracks / "c.dat");
    }

    void cancelKeepsWhatWasReadAndSaysSo() {
        PackFixture f;
        const std::string bytes = TrackBytes(Named("x"), 10);
        // Thousands of files make the read long enough for the click on Cancel to have a chance of
        // landing while it still runs.
        for (int i = 0; i < 3000; ++i)
            WriteBytes(f.tracks / ("many" + std::to_string(i) + ".dat"), bytes);
        PackWindow& pack = f.openPack();
        // Created after openPack() has waited out the first full read, so what it catches belongs
        // to the second read, the one to be cancelled.
        QSignalSpy loaded(&pack, &PackWindow::loaded);
        pack.openFolder(f.tracks);
        QVERIFY(pack.loading());
        QTest::mouseClick(pack.findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QVERIFY(!pack.loading());
        // Whether the stop came in time or not, the count says what the table holds.
        const QString count = pack.findChild<QLabel*>(QStringLiteral("lblCount"))->text();
        // 3005 is the 3000 files written here plus the fixture's five, bad.dat included. A smaller
        // count means the stop took effect and the label must say so; a full count means the read
        // finished first and the label must not.
        const bool cut = f.model().trackCount() < 3005;
        QCOMPARE(count.endsWith(QStringLiteral("(reading was cancelled)")), cut);
        QVERIFY(count.startsWith(QString::number(f.model().trackCount()) + QStringLiteral(" tracks")));
    }

    void subfoldersAreATogglePromptingForUnsavedEdits() {
        PackFixture f;
        // The folder has to exist before the track is written into it.
        fs::create_directory(f.tracks / "sub");
        f.writeTrack(fs::path("sub") / "deep.dat", Named("deep"));
        PackWindow& pack = f.openPack();
        // Without the box ticked the file in the subfolder has no row. DisplayName() builds the
        // text to look for, so the test does not fix the path separator.
        QCOMPARE(f.rowOf(qPrintable(DisplayName(fs::path("sub") / "deep.dat"))), -1);
        auto* subfolders = pack.findChild<QCheckBox*>(QStringLiteral("chkSubfolders"));
        // Unsaved edits are asked about; Cancel keeps them and the box as it was.
        QVERIFY(f.model().setData(f.model().index(0, kAuthor), QStringLiteral("Zed")));
        // No answer is queued, so the question counts as cancelled: the click must leave the box
        // unticked and the edit in place.
        subfolders->click();
        QVERIFY(!subfolders->isChecked());
        QCOMPARE(f.sink.asked.size(), std::size_t(1));
        QVERIFY(f.model().edited());
        // Queued before the click, because the question is asked while click() is still running.
        f.sink.answers = {Answer::Discard};
        QSignalSpy loaded(&pack, &PackWindow::loaded);
        subfolders->click();
        QVERIFY(loaded.wait(10000));
        // The fixture's five files plus sub/deep.dat. The reload after Discard also drops the
        // edit, as the last check of this test shows.
        QCOMPARE(f.model().rowCount(), 6);
        QVERIFY(f.rowOf(qPrintable(DisplayName(fs::path("sub") / "deep.dat"))) >= 0);
        QVERIFY(!f.model().edited());
    }

    void editThreeRowsAndSaveThemByteForByte() {
        PackFixture f;
        PackWindow& pack = f.openPack();
        const std::string untouched = ReadBytes(f.tracks / "c.dat");
        // c.dat is left out so that its bytes can show that a save leaves unselected files alone.
        // bad.dat is included to show that a fill passes over a row that could not be read: four
        // rows selected, three edited.
        f.selectRows({"a.dat", "b.dat", "d.dat", "bad.dat"}, kAuthor);
        f.typeAndFill(QStringLiteral("Zed Racing"));
        QCOMPARE(f.model().editedTrackCount(), std::size_t(3));
        QVERIFY(pack.isWindowModified());
        // Looks at the native window's title as well, since the modified flag alone does not prove
        // that the user sees the star.
        QCOMPARE(f.pack->windowHandle()->title().endsWith(QLatin1Char('*')), true);

        // Ctrl+Z takes the fill back, Ctrl+Shift+Z puts it in again.
        QTest::keyClick(f.table(), Qt::Key_Z, Qt::ControlModifier);
        // A single undo clears all three rows, so the fill has to be one step on the undo stack
        // and not one per row.
        QVERIFY(!f.model().edited());
        QTest::keyClick(f.table(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.model().editedTrackCount(), std::size_t(3));

        // The save is finished when the key event returns, which is why the files can be compared
        // right away without waiting.
        QTest::keyClick(f.table(), Qt::Key_S, Qt::ControlModifier);
        for (const char* name : {"a", "b", "d"}) {
            // Compares the whole file with one built from scratch, so a change in any byte outside
            // the Author field would fail too.
            QCOMPARE(ReadBytes(f.tracks / (std::string(name) + ".dat")),
                     TrackBytes(WithAuthor(Named(name), "Zed Racing")));
        }
        QCOMPARE(ReadBytes(f.tracks / "c.dat"), untouched);
        QCOMPARE(ReadBytes(f.tracks / "bad.dat"), std::string("not a track at all"));
        QCOMPARE(f.lastMessage(), QStringLiteral("3 saved. Check.exe started."));
        QVERIFY(f.sink.asked.empty());
        // One start per saved track, each given the app folder, the tracks folder and the bare
        // file name.
        QCOMPARE(f.launcher.launches.size(), std::size_t(3));
        QCOMPARE(f.launcher.launches.front(), (Launch{f.app, f.tracks, "a.dat"}));
        QVERIFY(!pack.isWindowModified());
        QVERIFY(!f.model().isEdited(f.model().index(f.rowOf("a.dat"), kAuthor)));
        // The save must leave the undo stack empty, because the Ctrl+Z further down reaches the
        // journal only when there is no edit left to undo.
        QCOMPARE(f.model().undoStack()->count(), 0);
        // One journal entry for the whole save, so that one undo takes it all back.
        Journal::OpenResult journal = Journal::Open(f.app / "journal");
        std::vector<JournalEntry> entries;
        // Read() gives back something that tests as false when it succeeds, hence the negation.
        QVERIFY(!journal.journal.Read(entries));
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries.front().tracks.size(), std::size_t(3));
        // With no edit left to undo, Ctrl+Z undoes that save, every track of it.
        f.sink.answers = {Answer::Undo};
        QTest::keyClick(f.table(), Qt::Key_Z, Qt::ControlModifier);
        // The save itself asked nothing, so this one question is the one about undoing it.
        QCOMPARE(f.sink.asked.size(), std::size_t(1));
        for (const char* name : {"a", "b", "d"})
            QCOMPARE(ReadBytes(f.tracks / (std::string(name) + ".dat")), TrackBytes(Named(name)));
        // The Author that MonzaInfo() gives the tracks. Besides the files, the table has to show
        // the restored value, and showing it must not count as an edit.
        QCOMPARE(f.model().index(f.rowOf("a.dat"), kAuthor).data().toString(),
                 QStringLiteral("Track Builder"));
        QCOMPARE(f.lastMessage(), QStringLiteral("3 undone."));
        QVERIFY(!f.model().edited());
    }

    void pasteCopyAndRevertByKeyboard() {
        PackFixture f;
        PackWindow& pack = f.openPack();
        QTableView* table = f.table();
        // A column from a spreadsheet fills down from the current cell.
        QApplication::clipboard()->setText(QStringLiteral("One\r\nTwo\r\n"));
        table->setCurrentIndex(f.model().index(f.rowOf("a.dat"), kName));
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.model().index(f.rowOf("a.dat"), kName).data().toString(), QStringLiteral("One"));
        QCOMPARE(f.model().index(f.rowOf("b.dat"), kName).data().toString(), QStringLiteral("Two"));
        QCOMPARE(f.model().index(f.rowOf("c.dat"), kName).data().toString(), QStringLiteral("c"));
        // Copy gives the cells back as the spreadsheet's text.
        f.selectRows({"a.dat", "b.dat"}, kName);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        // The copied text uses a bare line feed and also ends with one, unlike the pasted text
        // with its \r\n.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("One\nTwo\n"));
        // Revert drops the selected rows' edits only.
        f.selectRows({"b.dat"}, kName);
        QTest::mouseClick(pack.findChild<QPushButton*>(QStringLiteral("cmdRevert")), Qt::LeftButton);
        QCOMPARE(f.model().index(f.rowOf("b.dat"), kName).data().toString(), QStringLiteral("b"));
        QCOMPARE(f.model().index(f.rowOf("a.dat"), kName).data().toString(), QStringLiteral("One"));
        // The pasted name in a.dat is the one edit that survives, as b.dat was reverted.
        QCOMPARE(f.model().editedTrackCount(), std::size_t(1));
    }

    void oneWarningForEveryFileThatWouldNotReadBackOrBreaksItsRangeAndTooLongRefusedAlone() {
        PackFixture f;
        // A block whose last keys lie past the reader's reach: the table cannot show them, so
        // a save would replace them with what it shows instead.
        TrackInfo far = Named("e");
        // 990 characters of description push the fields stored after it past character 1000, the
        // limit that the refusal message below names.
        far.Desc = std::string(990, 'd');
        f.writeTrack("e.dat", far);
        f.openPack();
        PackModel& model = f.model();
        // A bar ends a field, so "A|B" would read back as "A".
        QVERIFY(model.setData(model.index(f.rowOf("a.dat"), kName), QStringLiteral("A|B")));
        // U+0100 has no place in the code page and is written as "?", so this name would read back
        // as "Caf?".
        QVERIFY(model.setData(model.index(f.rowOf("b.dat"), kName),
                              QStringLiteral("Caf\u0100")));
        // Too large for the info block however the question is answered, so this file is refused
        // and left out of the warning.
        QVERIFY(model.setData(model.index(f.rowOf("c.dat"), PackModel::FieldColumn(Field::Desc)),
                              QString(4000, QLatin1Char('d'))));
        QVERIFY(model.setData(model.index(f.rowOf("d.dat"), kName), QStringLiteral("Dee")));
        // Out of range but still writable: 200 exceeds 126, which calls for a warning and not a
        // refusal.
        QVERIFY(model.setData(model.index(f.rowOf("d.dat"), PackModel::FieldColumn(Field::Laps)),
                              QStringLiteral("200")));
        const std::string before = ReadBytes(f.tracks / "a.dat");
        QVERIFY(model.setData(model.index(f.rowOf("e.dat"), kAuthor), QStringLiteral("Zed")));

        // Cancel: nothing is written.
        QVERIFY(!f.pack->save());
        QCOMPARE(f.sink.asked.size(), std::size_t(1));
        const QString warning = f.sink.asked.front().text;
        QVERIFY2(warning.contains(QStringLiteral("a.dat:\n    Track Name would read back as \"A\"")),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("b.dat:\n    Track Name would read back as "
                                                 "\"Caf?\"")),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("d.dat:\n    Laps 200 is outside 3-126")),
                 qPrintable(warning));
        QVERIFY(!warning.contains(QStringLiteral("c.dat")));
        QCOMPARE(ReadBytes(f.tracks / "a.dat"), before);
        QVERIFY(f.launcher.launches.empty());

        f.sink.answers = {Answer::SaveAnyway};
        // Still false although three files are written, because c.dat and e.dat are refused.
        // Saving anyway covers the warnings about a.dat, b.dat and d.dat, not the refusals.
        QVERIFY(!f.pack->save());
        QCOMPARE(f.sink.asked.size(), std::size_t(2));
        QCOMPARE(ReadTrackInfo(f.tracks / "a.dat").info.Name, std::string("A"));
        QCOMPARE(ReadTrackInfo(f.tracks / "d.dat").info.Name, std::string("Dee"));
        QVERIFY2(f.lastMessage().startsWith(QStringLiteral(
                     "3 saved, 2 refused: c.dat (the info block would be ")),
                 qPrintable(f.lastMessage()));
        QVERIFY2(f.lastMessage().contains(QStringLiteral("; e.dat (Laps, Slot, Tyre ware, Track "
                                                         "Length, Race Time and Qual Time lie "
                                                         "past character 1000")),
                 qPrintable(f.lastMessage()));
        // A refused file must stay byte for byte as it was, without even the edited Author.
        QCOMPARE(ReadBytes(f.tracks / "e.dat"), TrackBytes(far));
        // The refused files keep their edits; the saved ones show what a read now gives.
        QVERIFY(model.isEdited(model.index(f.rowOf("c.dat"), PackModel::FieldColumn(Field::Desc))));
        QCOMPARE(model.index(f.rowOf("a.dat"), kName).data().toString(), QStringLiteral("A"));
        // The two refused files, c.dat and e.dat; the three saved ones no longer count as edited.
        QCOMPARE(model.editedTrackCount(), std::size_t(2));
    }

    void filesChangedOnDiskAreAskedAbout() {
        PackFixture f;
        f.openPack();
        // Another program writes b.dat after the table read it.
        TrackInfo other = Named("b");
        // The other program changes a field the user does not touch, so the two changes can be
        // told apart after the save.
        other.Year = "2024";
        f.writeTrack("b.dat", other);
        QVERIFY(f.model().setData(f.model().index(f.rowOf("b.dat"), kAuthor), QStringLiteral("Zed")));
        // The save notices that the file is no longer what the table read and asks before writing.
        // Cancelled, it returns false and leaves the other program's version in place.
        QVERIFY(!f.pack->save());
        QCOMPARE(f.sink.asked.size(), std::size_t(1));
        QVERIFY(f.sink.asked.front().text.contains(QStringLiteral("changed on disk")));
        QVERIFY(f.sink.asked.front().text.contains(QStringLiteral("\nb.dat")));
        QCOMPARE(ReadBytes(f.tracks / "b.dat"), TrackBytes(other));

        f.sink.answers = {Answer::SaveAnyway};
        QVERIFY(f.pack->save());
        // The other program's Year stays beside the user's Author.
        QCOMPARE(ReadBytes(f.tracks / "b.dat"), TrackBytes(WithAuthor(other, "Zed")));
    }

    void exportsTheShownRowsAsTheCliDoes() {
        PackFixture f;
        f.openPack();
        QVERIFY(f.model().setData(f.model().index(f.rowOf("a.dat"), kAuthor), QStringLiteral("Zed")));
        // Narrows the table to a.dat. The exported row must carry the unsaved Author "Zed", so the
        // export takes its values from the table and not from the disk.
        f.model().setFilter(QStringLiteral("File:a."));
        const fs::path csv = f.tracks / "out.csv";
        QVERIFY(f.pack->exportRows(csv, ExportFormat::Csv));
        QCOMPARE(ReadBytes(csv), CsvHeader() + CsvRow("a.dat", WithAuthor(Named("a"), "Zed")));
        f.model().setFilter(QStringLiteral("bad"));
        const fs::path json = f.tracks / "out.json";
        QVERIFY(f.pack->exportRows(json, ExportFormat::Json));
        // The failure object is added between the opening bracket and the closing one, which gives
        // the exact text of an array with one element.
        std::string expected = "[\n  ";
        AppendJsonFailure("bad.dat", ReadOutcome::NotSupported, kNoBlockReason, expected);
        QCOMPARE(ReadBytes(json), expected + "\n]\n");
        // A folder in the way: a message, and nothing else written.
        fs::create_directory(f.tracks / "in-the-way.csv");
        // Writing fails because a folder already has that name. The export reports it by returning
        // false and by an error message.
        QVERIFY(!f.pack->exportRows(f.tracks / "in-the-way.csv", ExportFormat::Csv));
        QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    }

    void fromTheEditorWindowAndBack() {
        PackFixture f;
        frmEdit& window = f.open();
        auto* action = window.findChild<QAction*>(QStringLiteral("actTable"));
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), QStringLiteral("Edit all tracks in this folder as a table\u2026"));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
        // The same action hangs on the file list too, so both places share one text, shortcut and
        // handler.
        QVERIFY(f.control<QListWidget>("File1")->actions().contains(action));

        QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
        PackWindow* pack = nullptr;
        // The editor window creates this pack window itself, so the fixture's own pack stays null
        // and table() and model() cannot be used here. It is found among the application's
        // top-level widgets instead.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<PackWindow*>(top))
                pack = found;
        }
        QVERIFY(pack != nullptr);
        // Polls the state instead of waiting for loaded, because the load began before a spy could
        // be attached.
        QTRY_VERIFY(!pack->loading());
        QCOMPARE(pack->folder(), f.tracks);
        auto* table = pack->findChild<QTableView*>(QStringLiteral("tblTracks"));
        table->setCurrentIndex(pack->model().index(1, kName)); // b.dat
        // Enter opens the track of the current row in the editor window even from the name column,
        // where a double-click would edit the cell.
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(f.text("txtName"), QStringLiteral("b"));

        // Exit asks about the table's unsaved edits too; Cancel keeps everything open.
        QVERIFY(pack->model().setData(pack->model().index(0, kAuthor), QStringLiteral("Zed")));
        // With no answer queued the question is cancelled, so exits must stay at 0; the second
        // click, with Discard queued, gets through.
        f.click("cmdExit");
        QCOMPARE(f.exits, 0);
        QCOMPARE(f.sink.asked.size(), std::size_t(1));
        f.sink.answers = {Answer::Discard};
        f.click("cmdExit");
        QCOMPARE(f.exits, 1);
    }
};

} // namespace pennarow::testing

// Supplies main() with the application object that widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(pennarow::testing::PackWindowTest)
#include "pack_window_test.moc"
