// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout, keyboard and navigation, and what a file click puts into the boxes.

#include "control_table.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

namespace pennarow::testing {

namespace {

// The view carries no terminating NUL that a caller could rely on, so the length is passed along.
// Each byte becomes one character, which is why table names and captions can be compared directly
// with what Qt returns.
QString Name(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

// Each test that runs builds its own WindowFixture, so no folder, window or recorded message
// passes from one to the next. Qt Test calls a slot ending in _data first and then runs its
// namesake once per row. Tracks are written before open(), because the lists are filled when the
// window is pointed at the folder. A failed QVERIFY or QCOMPARE returns from the slot, and the
// fixture's destructor still closes the window and removes the folder.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void layoutFollowsTheControlTable();
    void captionsFitTheirRoom();
    void opensCentredWithTheFocusOnTxtPath();
    void tabFollowsTheFocusOrder();
    void enterAndEscPressNothing();
    void accessKeysPressTheirButtons();

    void startsOnTheCurrentFolder();
    void startsElsewhereWhenTheCurrentFolderIsGone();
    void fileListShowsTrackFilesSortedByName();
    void folderListShowsAncestorsAndOpensOnDoubleClick();
    void unreadableFolderIsReportedAndChangesNothing();
    void driveChangeOpensTheDrive();

    void clickFillsEveryBox_data();
    void clickFillsEveryBox();
    void valuesShowTheirBeginning();
    void lapTimeNoneEnteredShowsEmpty();
    void keyboardMoveAndRepeatedClickReadTheFile();
    void notSupportedKeepsTheBoxesAndEmptiesTxtPath_data();
    void notSupportedKeepsTheBoxesAndEmptiesTxtPath();
    void readFailureIsReportedAndKeepsTheBoxes();
    void nameInvalidInTheLocaleStillOpens();

    void titleMarksUnsavedEdits();
    void unsavedEditsAreAskedAbout_data();
    void unsavedEditsAreAskedAbout();
    void txtMiscTakesAtMostABlocksCharacters();
};

// Walks the control table and looks up each row's widget by object name. findChild searches at any
// depth, so finding a control does not prove that it sits in the right frame; the parent is
// compared separately.
void WindowTest::layoutFollowsTheControlTable() {
    WindowFixture f;
    frmEdit& w = f.open();
    const double dpi = w.screen()->logicalDotsPerInch();
    // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel, and 5745 by 7530 twips
    // come to 383 by 502 pixels. The screen's own density is used, so the expected sizes follow
    // the machine running the test.
    const auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };

    QCOMPARE(f.shownTitle(), QStringLiteral("Pennarow"));
    // It opens at the table's size, and grows from there (see the habits tests).
    QCOMPARE(w.size(), QSize(px(5745), px(7530)));
    // The opening size is also the smallest one, so a user cannot shrink the window until controls
    // are cut off.
    QCOMPARE(w.minimumSize(), w.size());
    QVERIFY(w.isWindow());
    QVERIFY(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    for (const ControlDef& c : ControlTable()) {
        const QString name = Name(c.name);
        auto* control = w.findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        // An empty container in the table means that the control sits directly on the window. This
        // comes before the position check because pos() is relative to the parent: the right
        // numbers in the wrong frame would still be the wrong place.
        QCOMPARE(control->parentWidget()->objectName(),
                 c.container.empty() ? QStringLiteral("frmEdit") : Name(c.container));
        QCOMPARE(control->pos(), QPoint(px(c.left), px(c.top)));
        // Label sizes are not held to the table, with lblSlot as the exception;
        // captionsFitTheirRoom puts a lower and an upper bound on label widths instead.
        if (c.kind != ControlKind::Label || c.name == "lblSlot")
            QCOMPARE(control->size(), QSize(px(c.width), px(c.height)));

        // qobject_cast gives null for a widget of another class, so each of the following blocks
        // applies only to its own kind of control.
        if (auto* frame = qobject_cast<QGroupBox*>(control))
            QCOMPARE(frame->title(), Name(c.caption));
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), Name(c.caption));
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), Name(c.caption));
            // A default or auto-default button in a dialog is pressed by Enter from elsewhere.
            // Both flags must be off for enterAndEscPressNothing to hold.
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
        // A row without a limit has its maximum length left unchecked. The boxes must be empty
        // because open() selects no file.
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            QCOMPARE(box->isReadOnly(), c.readOnly);
            if (c.limit > 0)
                QCOMPARE(box->maxLength(), c.limit);
            QVERIFY(box->text().isEmpty());
        }
        if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
            QVERIFY(c.multiLine);
            // Without this a Tab would be typed into the text, and tabFollowsTheFocusOrder would
            // get stuck in this box.
            QVERIFY(box->tabChangesFocus());
        }
    }
    // The loop takes its expectations from the table, so an error in the table itself could go
    // unnoticed there. These three values are written out to be independent of it.
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("txtSlot"))->maxLength(), 2);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblLabel_4"))->text(),
             QStringLiteral("Laps (3-126)"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label2_0"))->text(), QStringLiteral("Qual Time"));
}

// Measures captions with each control's own font at run time, so the result depends on the fonts
// and screen density of the machine, not just on the table's numbers.
void WindowTest::captionsFitTheirRoom() {
    WindowFixture f;
    frmEdit& w = f.open();
    const double dpi = w.screen()->logicalDotsPerInch();
    for (const ControlDef& c : ControlTable()) {
        auto* control = w.findChild<QWidget*>(Name(c.name));
        if (auto* label = qobject_cast<QLabel*>(control)) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(needed <= label->width(), qPrintable(label->objectName()));
            // Together with the check above, this keeps a label's width between what its text
            // needs and the room CaptionRoomTwips grants it. A wider label could run into its
            // neighbour even though its own text fits.
            QVERIFY2(label->width() <= TwipsToPixels(CaptionRoomTwips(c), dpi),
                     qPrintable(label->objectName()));
            QVERIFY2(label->fontMetrics().height() <= label->height(),
                     qPrintable(label->objectName()));
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QString caption = button->text();
            // The ampersand marks the access key and is not drawn, so counting it would make the
            // caption look wider than it is. The comparison is strict so that at least a pixel is
            // left for the button's edges.
            caption.remove(QLatin1Char('&'));
            QVERIFY2(button->fontMetrics().horizontalAdvance(caption) < button->width(),
                     qPrintable(button->objectName()));
        }
        // Strict again: a box exactly as high as its font would leave nothing for the border.
        if (auto* box = qobject_cast<QLineEdit*>(control))
            QVERIFY2(box->fontMetrics().height() < box->height(), qPrintable(box->objectName()));
    }
    // Every frame holds its controls whole.
    for (auto* frame : w.findChildren<QGroupBox*>()) {
        // Only direct children are compared, because geometry() is given in the parent's
        // coordinates. A widget nested deeper would be measured against a rectangle with a
        // different origin.
        for (auto* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(frame->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
}

void WindowTest::opensCentredWithTheFocusOnTxtPath() {
    WindowFixture f;
    frmEdit& w = f.open();
    w.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // next line would dereference null without this wait. The other keyboard tests wait for the
    // same reason.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtPath"));
    const QPoint centre = w.screen()->availableGeometry().center();
    // Halving odd sizes rounds to whole pixels, so the centres may differ slightly: one pixel off
    // in both directions gives a Manhattan length of 2 and still passes. frameGeometry() includes
    // the title bar, so the whole window is centred and not just its contents.
    QVERIFY((w.frameGeometry().center() - centre).manhattanLength() <= 2);
}

// Records the name of the focused widget after each Tab and compares the whole walk with
// FocusOrder() at the end, so a failure shows where the order first departs. A track is loaded
// first to give txtMisc real text that a stray tab character would alter.
void WindowTest::tabFollowsTheFocusOrder() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    frmEdit& w = f.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    f.clickFile(QStringLiteral("Monza.dat"));
    // Clicking the file moved the focus to the list. The walk has to begin at txtPath, the first
    // name in the expected order.
    f.control<QWidget>("txtPath")->setFocus();
    const QString misc = f.text("txtMisc");

    QStringList order;
    for (std::string_view name : FocusOrder())
        order << Name(name);
    order << QStringLiteral("txtPath"); // and round again

    QStringList visited{QApplication::focusWidget()->objectName()};
    // Starts at 1 because the starting box is already in the list: n + 1 names take n key presses.
    for (qsizetype i = 1; i < order.size(); ++i) {
        // The key goes to whichever widget has the focus now, not to a fixed one. A control that
        // keeps the Tab for itself shows up as the same name twice in a row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
    QCOMPARE(f.text("txtMisc"), misc); // Tab in the multi-line box moved on, typed nothing

    // The walk ended on txtPath again, so a single step back must wrap round to the last control
    // in the order.
    QStringList back{QStringLiteral("txtPath")};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    back << QApplication::focusWidget()->objectName();
    QCOMPARE(back, (QStringList{QStringLiteral("txtPath"), QStringLiteral("cmdHelp")}));
}

// Presses three keys on six widgets, 18 presses in all, and then looks for any effect: a button
// clicked, the window closed, an exit, a message or a changed file.
void WindowTest::enterAndEscPressNothing() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    frmEdit& w = f.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    f.clickFile(QStringLiteral("Monza.dat"));
    const std::string before = ReadBytes(f.tracks / "Monza.dat");
    // Emptied here so that the later check speaks only of the key presses and not of loading the
    // track.
    f.sink.shown.clear();

    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* button : {"cmdExit", "cmdSave", "cmdAbout", "cmdHelp"})
        spies.push_back(
            std::make_unique<QSignalSpy>(f.control<QPushButton>(button), &QPushButton::clicked));
    // Two of these are buttons, so Enter must do nothing even on a button that has the focus
    // itself. Key_Return is the main key and Key_Enter the one on the number pad; Qt reports them
    // separately.
    for (const char* focus : {"txtName", "txtPath", "txtMisc", "cmdSave", "cmdExit", "File1"}) {
        f.control<QWidget>(focus)->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(QApplication::focusWidget(), key);
    }
    for (const auto& spy : spies)
        QCOMPARE(spy->count(), 0);
    QVERIFY(w.isVisible());
    QCOMPARE(f.exits, 0);
    QVERIFY(f.sink.shown.empty());
    QCOMPARE(ReadBytes(f.tracks / "Monza.dat"), before);
}

void WindowTest::accessKeysPressTheirButtons() {
    WindowFixture f;
    frmEdit& w = f.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy save(f.control<QPushButton>("cmdSave"), &QPushButton::clicked);
    // An access key presses its button after a short flash.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // QTRY_COMPARE keeps the event loop running and retries until the value matches or time runs
    // out. A plain QCOMPARE would look before the delayed press had happened.
    QTRY_COMPARE(save.count(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    // No track is selected, so the Save before this has already put up one message. Help makes it
    // two and About three, which is why they are found at indexes 1 and 2 below.
    QTRY_COMPARE(f.sink.shown.size(), 2u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(f.sink.shown.size(), 3u);
    QCOMPARE(f.sink.shown[1].text.left(8), QStringLiteral("You just"));
    QVERIFY(f.sink.shown[2].text.startsWith(QStringLiteral("Pennarow")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    // open() replaced the exit action with a counter, so the test can see the exit without the
    // process ending.
    QTRY_COMPARE(f.exits, 1);
}

// Constructs frmEdit directly because open() calls setDirPath, which would hide the folder the
// window chose for itself.
void WindowTest::startsOnTheCurrentFolder() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(DisplayName(f.tracks)));
    RecordingSink sink;
    frmEdit w(sink);
    // The current folder belongs to the whole process. It is put back straight after construction,
    // before any check can return early and leave later tests in a folder that is about to be
    // deleted.
    QDir::setCurrent(previous);
    QCOMPARE(w.dirPath(), f.tracks);
    QCOMPARE(w.fileListFolder(), f.tracks);
    auto* files = w.findChild<QListWidget*>(QStringLiteral("File1"));
    QCOMPARE(files->count(), 1);
    // The single file is listed but not selected: starting up must not open a track unasked.
    QVERIFY(files->selectedItems().isEmpty());
    QVERIFY(w.findChild<QComboBox*>(QStringLiteral("Drive1"))->count() > 0);
    QVERIFY(sink.shown.empty());
}

void WindowTest::startsElsewhereWhenTheCurrentFolderIsGone() {
#ifdef _WIN32
    QSKIP("Windows refuses to remove a process's current folder.");
#endif
    WindowFixture f;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(DisplayName(f.tracks)));
    // fs::remove deletes a folder only when it is empty, so no track is written in this test. On
    // Linux a process may lose its current folder this way, and the path then no longer leads
    // anywhere.
    fs::remove(f.tracks);
    RecordingSink sink;
    frmEdit w(sink);
    QDir::setCurrent(previous);
    QVERIFY(w.dirPath() != f.tracks);
    // Which folder the window falls back to is left open. It must exist, and the folder list and
    // file list must agree on it.
    QCOMPARE(w.fileListFolder(), w.dirPath());
    QVERIFY(fs::is_directory(w.dirPath()));
    w.show();
    // The message arrives through the event loop after show(), so it is waited for. Exactly one is
    // expected, although both lists had to find another folder.
    QTRY_COMPARE(sink.shown.size(), 1u); // once the window is up
    QCOMPARE(sink.shown.back().icon, MessageIcon::Error);
}

void WindowTest::fileListShowsTrackFilesSortedByName() {
    WindowFixture f;
    // The first three names carry the extension in different letter case and must be listed. The
    // others must not: "dat" has no extension, and "x.dat.bak" has .dat only in the middle.
    for (const char* name : {"spa.DAT", "Monza.dat", "b.Dat", "notes.txt", "dat", "x.dat.bak"})
        f.writeTrack(name, MonzaInfo());
    // A folder whose name ends like a track file must stay out of the file list.
    fs::create_directory(f.tracks / "folder.dat");
    f.open();
    // The order ignores letter case. Comparing bytes would put "Monza.dat" before "b.Dat", since
    // capitals come before small letters in ASCII.
    QCOMPARE(f.fileList(), (QStringList{"b.Dat", "Monza.dat", "spa.DAT"}));
}

void WindowTest::folderListShowsAncestorsAndOpensOnDoubleClick() {
    WindowFixture f;
    fs::create_directories(f.tracks / "Oval");
    fs::create_directories(f.tracks / "alpine");
    WriteBytes(f.tracks / "Oval" / "Oval.dat", TrackBytes(MonzaInfo()));
    frmEdit& w = f.open();

    auto* dirs = f.control<QListWidget>("Dir1");
    QStringList shown;
    for (int row = 0; row < dirs->count(); ++row)
        shown << dirs->item(row)->text().trimmed();
    // Only the two ends of the list are checked. The ancestors in between depend on where the
    // system keeps temporary folders.
    QCOMPARE(shown.front(), DisplayName(f.tracks.root_path()));
    // The open folder comes last among its ancestors and is followed by its subfolders. "alpine"
    // before "Oval" again shows a sort that ignores case, as a byte order would reverse them.
    QCOMPARE(shown.mid(shown.size() - 3), (QStringList{"tracks", "alpine", "Oval"}));
    QCOMPARE(dirs->currentItem()->text().trimmed(), QStringLiteral("tracks"));

    QListWidgetItem* oval = dirs->item(dirs->count() - 1);
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, dirs->visualItemRect(oval).center());
    QCOMPARE(w.dirPath(), f.tracks); // a single click only selects
    f.doubleClick(dirs, oval);
    QCOMPARE(w.dirPath(), f.tracks / "Oval");
    QCOMPARE(w.fileListFolder(), f.tracks / "Oval");
    QCOMPARE(f.fileList(), QStringList{"Oval.dat"});

    // Enter on an ancestor opens it too.
    dirs->setFocus();
    // With Oval open and holding no subfolders, the list ends in "tracks", "Oval", so the last row
    // but one is the parent.
    dirs->setCurrentRow(dirs->count() - 2);
    QTest::keyClick(dirs, Qt::Key_Return);
    QCOMPARE(w.dirPath(), f.tracks);
    QVERIFY(f.sink.shown.empty());
}

// Tries a folder that cannot be read in three ways: through setDirPath, by double-clicking a stale
// row, and through setFileListFolder. After each of them the window must still stand on the old
// folder.
void WindowTest::unreadableFolderIsReportedAndChangesNothing() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    fs::create_directory(f.tracks / "gone");
    frmEdit& w = f.open();

    QVERIFY(!w.setDirPath(f.tracks / "missing"));
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    QVERIFY(f.lastMessage().contains(QStringLiteral("missing")));

    // A folder removed after it was listed.
    auto* dirs = f.control<QListWidget>("Dir1");
    // Removed after open(), so its row is still in the list and can be double-clicked. It sorts
    // last because it is the only subfolder.
    fs::remove(f.tracks / "gone");
    QListWidgetItem* gone = dirs->item(dirs->count() - 1);
    QCOMPARE(gone->text().trimmed(), QStringLiteral("gone"));
    f.doubleClick(dirs, gone);
    QCOMPARE(f.sink.shown.size(), 2u);
    QVERIFY(f.lastMessage().contains(QStringLiteral("gone")));
    QCOMPARE(w.dirPath(), f.tracks);
    QCOMPARE(f.fileList(), QStringList{"Monza.dat"});

    QVERIFY(!w.setFileListFolder(f.tracks / "missing"));
    QCOMPARE(w.fileListFolder(), f.tracks);
    f.clickFile(QStringLiteral("Monza.dat")); // still usable
    QCOMPARE(f.text("txtCountry"), QStringLiteral("Italy"));
}

void WindowTest::driveChangeOpensTheDrive() {
#ifdef _WIN32
    QSKIP("Linux volumes; windows_test has the drive letters.");
#endif
    WindowFixture f;
    frmEdit& w = f.open();
    auto* drives = f.control<QComboBox>("Drive1");
    // The root entry may be "/" alone or "/" followed by a space and more text. Testing only for a
    // leading slash would also match other mount points such as "/home".
    int root = -1;
    for (int i = 0; i < drives->count(); ++i) {
        if (drives->itemText(i).startsWith(QLatin1Char('/')) &&
            (drives->itemText(i) == QStringLiteral("/") ||
             drives->itemText(i).startsWith(QStringLiteral("/ "))))
            root = i;
    }
    // Stops here if no root entry was found, since -1 would otherwise be sent as an index below.
    QVERIFY(root >= 0);
    QVERIFY(drives->currentIndex() >= 0); // the drive of the tracks folder
    // The root drive may already be the current one; its Change opens it all the same.
    emit drives->currentIndexChanged(root);
    QCOMPARE(w.dirPath(), fs::path("/"));
    QCOMPARE(w.fileListFolder(), fs::path("/"));
    // Emitting the signal by hand does not move the combo box. Its index equals root only if it
    // stood there already or the window set it while opening the folder.
    QCOMPARE(drives->currentIndex(), root);
}

// Each row changes one field of Monza's data and names the box that shows it. The field travels as
// an int, which Qt Test can store without registering the enum as a meta type.
void WindowTest::clickFillsEveryBox_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("stored"); // the field's bytes in the file; the rest as Monza's
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("shown");
    // Gives the columns one fixed order and type. A plain literal passed for the stored bytes
    // turns into a QByteArray that ends at its first NUL, so rows with an embedded NUL must build
    // theirs with an explicit length.
    const auto row = [](const char* name, Field field, QByteArray stored, const char* box,
                        const QString& shown) {
        QTest::newRow(name) << static_cast<int>(field) << stored << QByteArray(box) << shown;
    };
    const TrackInfo m = MonzaInfo();
    // The file holds the single byte F3, which is "ó" in Latin-1. The expected text is written as
    // UTF-16, so this row checks the decoding as well.
    row("name", Field::Name, m.Name.c_str(), "txtName", QStringLiteral(u"Autódromo Nazionale"));
    row("country", Field::Country, "Italy", "txtCountry", QStringLiteral("Italy"));
    row("author", Field::Author, "Track Builder", "lblAuthor", QStringLiteral("Track Builder"));
    row("year", Field::Year, "1998", "txtYear", QStringLiteral("1998"));
    row("event", Field::Event, "F1", "txtEvent", QStringLiteral("F1"));
    // The stored line break is CR LF, while the edit box reports LF alone. The two strings
    // therefore differ on purpose.
    row("description", Field::Desc, m.Desc.c_str(), "txtMisc",
        QStringLiteral("Fast and flat.\nLong straights."));
    row("laps", Field::Laps, "53", "txtLaps", QStringLiteral("53"));
    row("slot", Field::Slot, "12", "txtSlot", QStringLiteral("12"));
    row("tyre", Field::Tyre, "20000", "txtWare", QStringLiteral("20000"));
    row("length", Field::LengthMeters, "5793", "txtLength", QStringLiteral("5793"));
    row("race lap", Field::LapRecord, "1:21.046", "txtRLap", QStringLiteral("1:21.046"));
    row("qualifying lap", Field::LapRecordQualify, "1:19.525", "txtQLap",
        QStringLiteral("1:19.525"));
    // A box holds a value up to its first NUL; a value past its typing limit is shown whole.
    row("name cut at a NUL", Field::Name, QByteArray("Ab\0cd", 5), "txtName", "Ab");
    // The length counts the NUL: 4 + 1 + 6 = 11 bytes. Without it the hidden part would never
    // reach the file and the row would prove nothing.
    row("description cut at a NUL", Field::Desc, QByteArray("line\0hidden", 11), "txtMisc", "line");
    // QLineEdit cuts text set from code to maxLength as well. With a limit of 4 the box would show
    // 1998, and saving could then lose the rest, so a longer stored value must get room when it is
    // loaded.
    row("year past 4", Field::Year, "199899", "txtYear", "199899");
    row("slot past 2", Field::Slot, "123", "txtSlot", "123");
    row("laps past 3", Field::Laps, "1000", "txtLaps", "1000");
    row("tyre past 5", Field::Tyre, "148480", "txtWare", "148480");
    row("length past 4", Field::LengthMeters, "20832", "txtLength", "20832");
    row("race lap past 8", Field::LapRecord, "1:21.0467", "txtRLap", "1:21.0467");
    row("qualifying lap cut at a NUL", Field::LapRecordQualify, QByteArray("1:1\0", 4), "txtQLap",
        "1:1");
}

void WindowTest::clickFillsEveryBox() {
    QFETCH(int, field);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, box);
    QFETCH(QString, shown);
    WindowFixture f;
    TrackInfo info = MonzaInfo();
    // The field is replaced before the file is written, so the value goes the whole way through
    // the file and back. toStdString() keeps embedded NULs.
    FieldValue(info, static_cast<Field>(field)) = stored.toStdString();
    f.writeTrack("Monza.dat", info);
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    QVERIFY(f.sink.shown.empty());
    QCOMPARE(f.text("txtPath"), DisplayName(f.tracks / "Monza.dat"));
    // The box name comes from the row, and text() handles both the one-line boxes and the
    // multi-line one.
    QCOMPARE(f.text(box.constData()), shown);
}

void WindowTest::valuesShowTheirBeginning() {
    WindowFixture f;
    TrackInfo info = MonzaInfo();
    info.Name = "Autodromo Internacional Nelson Piquet de Jacarepagua";
    // 40 characters, a line break of 2 and another 1950 make 1992, long enough for the text to
    // scroll in both directions.
    info.Desc = std::string(40, 'a') + "\r\n" + std::string(2000 - 50, 'b');
    f.writeTrack("Rio.dat", info);
    f.open();
    auto* misc = f.control<QPlainTextEdit>("txtMisc");
    misc->setPlainText(QStringLiteral("typed before"));
    // Leaves the cursor at the end, so that a position of 0 afterwards is the work of the load and
    // not a leftover.
    misc->moveCursor(QTextCursor::End);
    f.clickFile(QStringLiteral("Rio.dat"));
    // QLineEdit::setText leaves the cursor at the end, which scrolls a long value so that only its
    // tail is visible. Position 0 means the beginning is in view.
    for (const char* box : {"txtName", "txtCountry", "lblAuthor", "txtYear", "txtEvent", "txtLaps",
                            "txtSlot", "txtWare", "txtLength", "txtRLap", "txtQLap"})
        QVERIFY2(f.control<QLineEdit>(box)->cursorPosition() == 0, box);
    QCOMPARE(misc->textCursor().position(), 0);
}

void WindowTest::lapTimeNoneEnteredShowsEmpty() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    TrackInfo none = MonzaInfo();
    none.LapRecord = "None Entered";
    none.LapRecordQualify = "";
    f.writeTrack("None.dat", none);
    TrackInfo otherCase = MonzaInfo();
    otherCase.LapRecord = "none entered";
    f.writeTrack("Other.dat", otherCase);
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    // Monza is loaded first so that both lap boxes hold times. Otherwise they would be empty
    // anyway, and the check would pass without the load clearing them.
    f.clickFile(QStringLiteral("None.dat"));
    QCOMPARE(f.text("txtRLap"), QString());
    QCOMPARE(f.text("txtQLap"), QString());
    f.clickFile(QStringLiteral("Other.dat"));
    QCOMPARE(f.text("txtRLap"), QStringLiteral("none entered")); // other letter case is text
}

void WindowTest::keyboardMoveAndRepeatedClickReadTheFile() {
    WindowFixture f;
    TrackInfo a = MonzaInfo();
    a.Country = "A";
    TrackInfo b = MonzaInfo();
    b.Country = "B";
    f.writeTrack("a.dat", a);
    f.writeTrack("b.dat", b);
    frmEdit& w = f.open();
    f.clickFile(QStringLiteral("a.dat"));
    QCOMPARE(f.text("txtCountry"), QStringLiteral("A"));

    auto* files = f.control<QListWidget>("File1");
    files->setFocus();
    // The list is sorted, so Down moves from a.dat to b.dat. Moving the selection must load the
    // file just as a click does.
    QTest::keyClick(files, Qt::Key_Down);
    QCOMPARE(f.text("txtCountry"), QStringLiteral("B"));
    QCOMPARE(w.selectedFileName(), fs::path("b.dat"));

    // Clicking the selected file again reads it again.
    b.Country = "B again";
    f.writeTrack("b.dat", b);
    f.clickFile(QStringLiteral("b.dat"));
    QCOMPARE(f.text("txtCountry"), QStringLiteral("B again"));
    b.Country = "B once more";
    f.writeTrack("b.dat", b);
    // Selecting by name a file that is already selected must read it again too, although the
    // selection itself does not change.
    QVERIFY(w.selectTrackFile("b.dat"));
    QCOMPARE(f.text("txtCountry"), QStringLiteral("B once more"));
    // A name that is not in the list returns false without a message; telling the user is left to
    // the caller.
    QVERIFY(!w.selectTrackFile("c.dat"));
    QVERIFY(f.sink.shown.empty());
    QVERIFY(f.sink.asked.empty());
}

void WindowTest::notSupportedKeepsTheBoxesAndEmptiesTxtPath_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain data") << QByteArray("plain data, no info block");
    QTest::newRow("empty file") << QByteArray();
    // Starts like an info block but ends too early. The reader has to notice the missing bytes
    // instead of looking past the end of the data.
    QTest::newRow("shorter than the magic") << QByteArray("#ZQ3INFO|Nam");
}

// Loads a good track first, so the boxes have contents that could be lost. Afterwards only txtPath
// may be empty: the other values stay, but they no longer claim to belong to a file.
void WindowTest::notSupportedKeepsTheBoxesAndEmptiesTxtPath() {
    QFETCH(QByteArray, bytes);
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    WriteBytes(f.tracks / "other.dat", bytes.toStdString());
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    f.clickFile(QStringLiteral("other.dat"));
    QCOMPARE(f.text("txtPath"), QString());
    QCOMPARE(f.text("txtName"), QStringLiteral(u"Autódromo Nazionale"));
    QCOMPARE(f.text("txtMisc"), QStringLiteral("Fast and flat.\nLong straights."));
    QCOMPARE(f.text("txtQLap"), QStringLiteral("1:19.525"));
    QCOMPARE(f.sink.shown.size(), 1u);
    // An unsupported file is reported as information. A file that cannot be read is an error, as
    // readFailureIsReportedAndKeepsTheBoxes checks.
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Information);
    QCOMPARE(f.lastMessage(), QStringLiteral("This track file is not supported by Pennarow."));
}

void WindowTest::readFailureIsReportedAndKeepsTheBoxes() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    // Spa's fields are all empty, so "Italy" in the country box afterwards can only have come from
    // Monza.
    f.writeTrack("Spa.dat", TrackInfo{});
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    // Deleted after the list was filled, so its row can still be clicked and the failure happens
    // on reading.
    fs::remove(f.tracks / "Spa.dat");
    f.clickFile(QStringLiteral("Spa.dat"));
    QCOMPARE(f.text("txtPath"), QString());
    QCOMPARE(f.text("txtCountry"), QStringLiteral("Italy"));
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    QVERIFY(f.lastMessage().contains(DisplayName(f.tracks / "Spa.dat")));
#ifdef _WIN32
    const std::error_code missing(2 /* ERROR_FILE_NOT_FOUND */, std::system_category());
#else
    const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
#endif
    // The reason is built with ReasonText from the same error code instead of being spelled out,
    // so the test does not depend on the system's wording or language.
    QVERIFY(f.lastMessage().contains(ReasonText(missing)));
}

void WindowTest::nameInvalidInTheLocaleStillOpens() {
#ifdef _WIN32
    QSKIP("Windows names are UTF-16, never bytes; windows_test has the wide names.");
#else
    WindowFixture f;
    // The byte FF never occurs in UTF-8, so no conversion to text and back can be expected to
    // return this name. The window has to keep the path itself beside the text it shows.
    const fs::path name("caf\xE9 \xFF.dat"); // Latin-1 bytes, not UTF-8
    const fs::path file = f.writeTrack(name.native(), MonzaInfo());
    // The real checker is needed because it writes Check2.bat, which is read at the end. The
    // recording launcher only notes the call.
    frmEdit& w = f.open(Checker::Real);
    QCOMPARE(f.fileList().size(), 1);
    // Selected by path and not by clicking on its text, since the shown text may not identify the
    // file's bytes.
    QVERIFY(w.selectTrackFile(name));
    QVERIFY(f.sink.shown.empty());
    QCOMPARE(f.text("txtCountry"), QStringLiteral("Italy"));
    QVERIFY(!f.text("txtPath").isEmpty());
    QCOMPARE(w.selectedFileName(), name);

    f.control<QLineEdit>("txtCountry")->setText(QStringLiteral("Italia"));
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    // Read back through the path with the original bytes, which proves that the save reached this
    // file and not one with a converted name.
    QCOMPARE(ReadTrackInfo(file).info.Country, std::string("Italia"));
    // The checker gets the name's own bytes.
    QVERIFY(ReadBytes(f.app / "Check2.bat").find(name.native()) != std::string::npos);
#endif
}

void WindowTest::titleMarksUnsavedEdits() {
    WindowFixture f;
    f.writeTrack("a.dat", MonzaInfo());
    f.writeTrack("b.dat", MonzaInfo());
    frmEdit& w = f.open();
    const QString clean = QStringLiteral("Pennarow");
    const QString edited = QStringLiteral("Pennarow*");
    f.type("txtName", QStringLiteral("typed before any track")); // nothing to save it to
    QCOMPARE(f.shownTitle(), clean);
    f.clickFile(QStringLiteral("a.dat"));
    QCOMPARE(f.shownTitle(), clean);
    f.type("txtName", QStringLiteral("Imola"));
    QCOMPARE(f.shownTitle(), edited);
    // The stored name is Latin-1, so decoding it the same way gives exactly the loaded text. The
    // mark therefore follows a comparison with the loaded values, not the mere fact that something
    // was typed.
    f.type("txtName", QString::fromLatin1(MonzaInfo().Name.c_str())); // typed back as it was
    QCOMPARE(f.shownTitle(), clean);
    f.type("txtMisc", QStringLiteral("new"));
    QCOMPARE(f.shownTitle(), edited);
    QVERIFY(w.setFileListFolder(f.tracks)); // the shown file stays listed: nothing asked
    QVERIFY(f.sink.asked.empty());
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty() && f.sink.asked.empty(), qPrintable(f.lastMessage()));
    QCOMPARE(f.shownTitle(), clean); // the sign that the save worked
    f.type("txtCountry", QStringLiteral("X"));
    // Queued before the click, because the sink takes the next answer while the click is being
    // handled. With an empty queue it would answer Cancel, and b.dat would not be opened.
    f.sink.answers = {Answer::Discard};
    f.clickFile(QStringLiteral("b.dat"));
    QCOMPARE(f.shownTitle(), clean); // a read
    // One question in the whole test: neither the first load after typing without a track nor the
    // save asked anything.
    QCOMPARE(f.sink.asked.size(), 1u);
}

namespace {

// The ways in which unsaved edits could be lost. They pass through the data table as ints and are
// cast back in the test, which switches on them twice: once to act and once to check the result.
enum class Drop {
    OtherFile,
    KeyboardMove,
    SameFileAgain,
    Reread,
    FolderChange,
    DriveChange,
    Exit,
    CtrlQ,
    CtrlW,
    Close
};

} // namespace

void WindowTest::unsavedEditsAreAskedAbout_data() {
    QTest::addColumn<int>("drop");
    QTest::addColumn<int>("answer"); // -1: nothing edited, so nothing may be asked
    const std::pair<const char*, Drop> drops[] = {{"another file clicked", Drop::OtherFile},
                                                  {"keyboard move", Drop::KeyboardMove},
                                                  {"same file clicked again", Drop::SameFileAgain},
                                                  {"F5", Drop::Reread},
                                                  {"folder change", Drop::FolderChange},
                                                  {"drive change", Drop::DriveChange},
                                                  {"Exit", Drop::Exit},
                                                  {"Ctrl+Q", Drop::CtrlQ},
                                                  {"Ctrl+W", Drop::CtrlW},
                                                  {"closed by the frame", Drop::Close}};
    const std::pair<const char*, int> answers[] = {{"unedited", -1},
                                                   {"Cancel", int(Answer::Cancel)},
                                                   {"Discard", int(Answer::Discard)},
                                                   {"Save", int(Answer::Save)}};
    // Ten actions times four answers make 40 rows, each named after both, such as "F5, Discard".
    for (const auto& [dropName, drop] : drops)
        for (const auto& [answerName, answer] : answers)
            QTest::addRow("%s, %s", dropName, answerName) << int(drop) << answer;
}

// Loads a.dat, edits it if the row has an answer, performs the action, and then checks the
// question, the file on disk and where the window ended up. The unedited rows show that the same
// actions ask nothing when nothing would be lost.
void WindowTest::unsavedEditsAreAskedAbout() {
    QFETCH(int, drop);
    QFETCH(int, answer);
    WindowFixture f;
    TrackInfo a = MonzaInfo();
    a.Country = "A";
    TrackInfo b = MonzaInfo();
    b.Country = "B";
    const fs::path fileA = f.writeTrack("a.dat", a);
    f.writeTrack("b.dat", b);
    fs::create_directory(f.tracks / "sub");
    frmEdit& w = f.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    f.clickFile(QStringLiteral("a.dat"));
    const std::string before = ReadBytes(fileA);
    if (answer >= 0) {
        f.type("txtCountry", QStringLiteral("edited"));
        // Exactly one answer is queued. A second question would get Cancel from the empty queue
        // and also fail the count below.
        f.sink.answers = {static_cast<Answer>(answer)};
    }
    auto* drives = f.control<QComboBox>("Drive1");
    // Remembered before the action, because Cancel must bring the combo box back to this entry
    // even though the user has already moved it.
    const int drive = drives->currentIndex();

    switch (static_cast<Drop>(drop)) {
    case Drop::OtherFile:
        f.clickFile(QStringLiteral("b.dat"));
        break;
    case Drop::KeyboardMove:
        f.control<QListWidget>("File1")->setFocus();
        QTest::keyClick(f.control<QListWidget>("File1"), Qt::Key_Down);
        // The question comes from a queued event and not from the key press itself, so the loop
        // has to run once before the checks.
        QCoreApplication::processEvents(); // asked once the move is complete
        break;
    case Drop::SameFileAgain:
        f.clickFile(QStringLiteral("a.dat"));
        break;
    case Drop::Reread:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        break;
    case Drop::FolderChange:
        w.setDirPath(f.tracks / "sub");
        break;
    case Drop::DriveChange: {
        int root = -1;
        for (int i = 0; i < drives->count(); ++i)
#ifdef _WIN32
            // Wine's Z: (the Unix root) takes the shown file out of the lists.
            if (drives->itemText(i).startsWith(QStringLiteral("z:"), Qt::CaseInsensitive))
#else
            if (drives->itemText(i) == QStringLiteral("/") ||
                drives->itemText(i).startsWith(QStringLiteral("/ ")))
#endif
                root = i;
        QVERIFY(root >= 0);
        drives->setCurrentIndex(root);
        if (root == drive) // already current: its Change opens it all the same
            emit drives->currentIndexChanged(root);
        break;
    }
    case Drop::Exit:
        f.click("cmdExit");
        break;
    case Drop::CtrlQ:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        break;
    case Drop::CtrlW:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        break;
    case Drop::Close:
        w.close();
        break;
    }

    // Without edits the only demand is that nothing was asked. What each action then does is
    // covered by the rows that go on after Save or Discard.
    if (answer < 0) {
        QVERIFY(f.sink.asked.empty());
        return;
    }
    QCOMPARE(f.sink.asked.size(), 1u);
    QCOMPARE(f.sink.asked[0].answers,
             (std::vector<Answer>{Answer::Save, Answer::Discard, Answer::Cancel}));
    QVERIFY2(f.sink.asked[0].text.contains(DisplayName(fileA)), qPrintable(f.sink.asked[0].text));
    // Neither saving nor discarding may put up a further message, so an empty list also shows that
    // the save went through.
    QVERIFY(f.sink.shown.empty());
    const bool saved = static_cast<Answer>(answer) == Answer::Save;
    QCOMPARE(ReadTrackInfo(fileA).info.Country, std::string(saved ? "edited" : "A"));
    // The whole file is compared and not just the country, so a rewrite that changed anything else
    // would be caught too.
    if (!saved)
        QCOMPARE(ReadBytes(fileA), before);

    if (static_cast<Answer>(answer) == Answer::Cancel) {
        // Everything as it was.
        QCOMPARE(f.text("txtCountry"), QStringLiteral("edited"));
        QCOMPARE(f.shownTitle(), QStringLiteral("Pennarow*"));
        QCOMPARE(w.selectedFileName(), fs::path("a.dat"));
        // The list moves its current row before the window can ask, so after Cancel the row must
        // have been put back as well. Otherwise the list would point at b.dat while the boxes show
        // a.dat.
        QCOMPARE(f.control<QListWidget>("File1")->currentItem()->text(), QStringLiteral("a.dat"));
        QCOMPARE(w.dirPath(), f.tracks);
        QCOMPARE(w.fileListFolder(), f.tracks);
        QCOMPARE(drives->currentIndex(), drive);
        QCOMPARE(f.exits, 0);
        QVERIFY(w.isVisible());
        return;
    }
    // The action went on.
    QCOMPARE(f.shownTitle(), QStringLiteral("Pennarow"));
    switch (static_cast<Drop>(drop)) {
    case Drop::OtherFile:
    case Drop::KeyboardMove:
        QCOMPARE(f.text("txtCountry"), QStringLiteral("B"));
        break;
    case Drop::SameFileAgain:
    case Drop::Reread:
        // The expected value is read from the file because it depends on the answer: "edited"
        // after Save, "A" after Discard.
        QCOMPARE(f.text("txtCountry"), QString::fromStdString(ReadTrackInfo(fileA).info.Country));
        break;
    case Drop::FolderChange:
        QCOMPARE(w.fileListFolder(), f.tracks / "sub");
        break;
    case Drop::DriveChange:
#ifdef _WIN32
        QVERIFY(w.fileListFolder().root_name() != f.tracks.root_name());
#else
        QCOMPARE(w.fileListFolder(), fs::path("/"));
#endif
        break;
    case Drop::Exit:
    case Drop::CtrlQ:
    case Drop::CtrlW:
        QCOMPARE(f.exits, 1);
        // removeScript must be called once. A second call would mean that the clean-up ran both
        // for the exit and for the window closing.
        QCOMPARE(f.launcher.removed.size(), 1u);
        break;
    case Drop::Close:
        // Closing by the frame hides the window but is not required to run the exit action, so the
        // exit count is not checked here.
        QVERIFY(!w.isVisible());
        QCOMPARE(f.launcher.removed.size(), 1u); // cleaned up as Exit is
        break;
    }
}

// The limit has to be tested by pasting and typing, since QPlainTextEdit has no maxLength of its
// own as QLineEdit has.
void WindowTest::txtMiscTakesAtMostABlocksCharacters() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    auto* misc = f.control<QPlainTextEdit>("txtMisc");
    const int limit = static_cast<int>(kMaxValueCharacters);

    // A pasted line of a million characters keeps only what fits.
    misc->selectAll();
    // 1 << 20 is 1,048,576 characters. The selection covers the old text, so what remains is
    // exactly the first part of the paste that fits.
    QApplication::clipboard()->setText(QString(1 << 20, QLatin1Char('p')));
    misc->paste();
    QCOMPARE(misc->toPlainText(), QString(limit, QLatin1Char('p')));

    // Typed characters past the limit are left out, wherever the cursor stands.
    misc->setFocus();
    misc->moveCursor(QTextCursor::Start);
    // The box is full and the cursor stands at the start. The new characters must be refused;
    // cutting the text at its end instead would leave "xy" in front and lose two characters that
    // were already there.
    QTest::keyClicks(misc, QStringLiteral("xy"));
    QCOMPARE(misc->toPlainText(), QString(limit, QLatin1Char('p')));

    // A paste into a selection counts the room the selection frees.
    misc->selectAll();
    // The box is still full, so counting only the free room would leave 0 characters for the
    // paste. Replacing the selection frees all of it, and "short" fits whole.
    QApplication::clipboard()->setText(QStringLiteral("short"));
    misc->paste();
    QCOMPARE(misc->toPlainText(), QStringLiteral("short"));
}

} // namespace pennarow::testing

// Creates the application object that widgets need and runs each test slot. The moc file is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(pennarow::testing::WindowTest)
#include "window_test.moc"
