// SPDX-License-Identifier: GPL-3.0-or-later
// The window's everyday habits: it resizes and scrolls, takes the common shortcuts, remembers
// where it was, shows values whole, looks read-only where it is, and names its boxes to
// screen readers.

#include "control_table.h"
#include "window_fixture.h"

#include <pennarow/window_settings.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

namespace pennarow::testing {

namespace {

// A string_view need not end in a zero byte, so its length is passed along with its data.
QString Name(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A twip is 1/1440 inch, so the table's size in pixels depends on the screen's DPI: 1440 twips are
// 96 pixels at 96 DPI. The tests compare with this size instead of fixed numbers, which lets them
// run at other scales too.
QSize TableSize(const QWidget& w) {
    const double dpi = w.screen()->logicalDotsPerInch();
    return {TwipsToPixels(kClientWidthTwips, dpi), TwipsToPixels(kClientHeightTwips, dpi)};
}

// The controls of the table and the status line, by container.
QList<QWidget*> Controls(const frmEdit& w) {
    QList<QWidget*> controls;
    // Each name in the table must belong to a widget of the window. findChild() gives null for one
    // that does not, and the callers use the entries without a check.
    for (const ControlDef& c : ControlTable())
        controls << w.findChild<QWidget*>(Name(c.name));
    controls << w.findChild<QWidget*>(QStringLiteral("lblStatus"));
    return controls;
}

// Key presses sent to QApplication::focusWidget() need an active window, since without one there
// is no focus widget. Activation comes from the window system and takes a moment, hence the wait.
void ActivateWindow(QWidget& w) {
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

// Qt Test runs init() before each test slot, and each test that needs a window makes its own
// WindowFixture. The tests drive the window through its controls by object name, then read back
// the controls, the messages gathered in the fixture's sink and the files on disk.
class HabitsTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void normalWindowGrowsWithoutOverlap();
    void tooSmallAScreenScrollsToTheFocus();
    void opensWithinTheScreen();
    void shortcutsRunTheirCommands();
    void placeIsRememberedAndRestored();
    void unusableSettingsAreIgnored();
    void longValuesAreShownWholeAndMarked();
    void readOnlyBoxesLookReadOnlyAndStaySelectable();
    void boxesAreNamedByTheirLabels();
    void questionButtonsHaveAccessKeys();
};

void HabitsTest::init() {
    // Never the user's own settings.
    static QTemporaryDir settings;
    // The folder is static, so all tests share one path and it is removed when the program ends.
    // The path is set again before each test because unusableSettingsAreIgnored() points it
    // elsewhere. It counts only for QSettings objects made afterwards.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
}

void HabitsTest::normalWindowGrowsWithoutOverlap() {
    WindowFixture f;
    frmEdit& w = f.open();
    const QSize table = TableSize(w);
    QCOMPARE(w.size(), table);
    QCOMPARE(w.minimumSize(), table);
    QVERIFY(w.maximumSize().width() > table.width() && w.maximumSize().height() > table.height());
    // Qt::Dialog contains the bit of Qt::Window, and testFlag() asks for all bits of a flag, so an
    // ordinary top-level window does not count as a dialog here.
    QVERIFY(!w.windowFlags().testFlag(Qt::Dialog));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    // Sizes at the table's own size, by object name: the base for measuring growth and for the
    // check at the end that everything shrinks back.
    QHash<QString, QSize> before;
    // The table itself lets lblSlot reach a pixel into txtSlot; nothing else touches.
    QSet<QPair<QWidget*, QWidget*>> overlapping;
    // Both loops run over all controls, so a touching pair is stored in both orders and the lookup
    // below works whichever comes first. Controls in different containers may get in as well,
    // since their coordinates are not comparable, but the later check skips such pairs anyway.
    for (QWidget* control : Controls(w)) {
        before[control->objectName()] = control->size();
        for (QWidget* other : Controls(w)) {
            if (other != control && control->geometry().intersects(other->geometry()))
                overlapping.insert(qMakePair(control, other));
        }
    }

    w.resize(table * 2);
    QCOMPARE(w.size(), table * 2);
    const QList<QWidget*> controls = Controls(w);
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        // Inside its container and the window.
        QVERIFY2(control->parentWidget()->rect().contains(control->geometry()), qPrintable(name));
        // geometry() is relative to the container, so the rectangle is mapped to the window. This
        // also catches a control that fits its container while the container itself sticks out.
        QVERIFY2(w.rect().contains(QRect(control->mapTo(&w, QPoint(0, 0)), control->size())),
                 qPrintable(name));
        for (QWidget* other : controls) {
            // Only controls with the same parent share a coordinate system. A pair that already
            // touched at the table's size is let through.
            if (other != control && other->parentWidget() == control->parentWidget() &&
                !overlapping.contains(qMakePair(control, other)))
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
        }
    }
    // Growth is the gain in area, so a box that only gets wider counts too: from 100x20 to 200x20
    // it gains 2000. The widths are made 64-bit before multiplying, and a box that shrank gives a
    // negative number.
    const auto grown = [&](const char* name) {
        const QSize now = f.control<QWidget>(name)->size();
        const QSize was = before.value(QString::fromLatin1(name));
        return qint64(now.width()) * now.height() - qint64(was.width()) * was.height();
    };
    for (const char* name : {"Dir1", "txtPath", "frameInfo", "frameData", "Frame1", "txtName"})
        QVERIFY2(grown(name) > 0, name);
    // The file list and the misc text must take the largest shares of the extra room, each gaining
    // more area than any box named here.
    for (const char* name : {"Dir1", "txtPath", "frameInfo", "frameData", "txtName", "lblAuthor"}) {
        QVERIFY2(grown("File1") > grown(name), name);
        QVERIFY2(grown("txtMisc") > grown(name), name);
    }
    // The buttons keep their size; back at the table's size, so does everything.
    QCOMPARE(f.control<QWidget>("cmdSave")->size(), before.value(QStringLiteral("cmdSave")));
    // The layout must follow from the window's size alone. If it built on the previous layout,
    // rounding could leave some control a pixel off after growing and shrinking.
    w.resize(table);
    for (QWidget* control : Controls(w))
        QCOMPARE(control->size(), before.value(control->objectName()));
}

void HabitsTest::tooSmallAScreenScrollsToTheFocus() {
    WindowFixture f;
    frmEdit& w = f.open();
    ActivateWindow(w);
    const QSize table = TableSize(w);
    // As a 2x scale on an 800-pixel screen: less room than the table needs.
    const QRect screen(0, 0, table.width() * 3 / 4, table.height() / 2);
    // The screen is passed in as a rectangle, so the result does not hang on the display the test
    // runs on. A table of 800x600, say, would get a screen of 600x300, too small both ways, and so
    // both bars must appear.
    w.fitToScreen(screen);
    QVERIFY(w.frameGeometry().width() <= screen.width() + 2);
    QVERIFY(w.frameGeometry().height() <= screen.height() + 2);
    auto* vertical = w.findChild<QScrollBar*>(QStringLiteral("scrollVertical"));
    auto* horizontal = w.findChild<QScrollBar*>(QStringLiteral("scrollHorizontal"));
    QVERIFY(vertical != nullptr && vertical->isVisible());
    QVERIFY(horizontal != nullptr && horizontal->isVisible());

    // Every box can be reached: the focus brings it into view.
    const QRect shown = w.rect().adjusted(0, 0, -vertical->width(), -horizontal->height());
    for (const char* name : {"txtMisc", "cmdHelp", "txtPath", "lblAuthor"}) {
        auto* box = f.control<QWidget>(name);
        box->setFocus();
        // Lets whatever the focus change has queued run before the box's position is measured.
        QCoreApplication::processEvents();
        const QRect where(box->mapTo(&w, QPoint(0, 0)), box->size());
        QVERIFY2(shown.intersects(where), name);
        // The whole box must be in view, unless it is wider or higher than the view itself. Then
        // the overlap checked above is enough.
        QVERIFY2(shown.contains(where) || where.width() > shown.width() ||
                     where.height() > shown.height(),
                 name);
    }
    // Scrolled by hand, the controls move with the bar.
    vertical->setValue(vertical->maximum());
    // With the bar at its end, the lower edge of Frame1 must have come up into view, give or take
    // eight pixels. Back at zero, File1 must sit at the very top again.
    QVERIFY(f.control<QWidget>("Frame1")->geometry().bottom() <= shown.bottom() + 8);
    vertical->setValue(0);
    QCOMPARE(f.control<QWidget>("File1")->y(), 0);

    // Too low but wide enough: one bar, and the window that much wider than the table.
    w.resize(table);
    // The vertical bar takes its width from the controls. Unless the window widens by exactly that
    // much, the table no longer fits across and a horizontal bar would be needed as well.
    w.fitToScreen(QRect(0, 0, table.width() * 2, table.height() / 2));
    QVERIFY(vertical->isVisible());
    QVERIFY(!horizontal->isVisible());
    QCOMPARE(w.width(), table.width() + vertical->width());

    // A screen with room again: no bars, the table's layout.
    w.fitToScreen(QRect(0, 0, table.width() * 3, table.height() * 3));
    // The window may still have the low screen's size, so the table's size is asked for before the
    // bars are checked.
    w.resize(table);
    QVERIFY(!vertical->isVisible() && !horizontal->isVisible());
    QCOMPARE(w.minimumSize(), table);
}

// Also run at QT_SCALE_FACTOR=2, where the offscreen screen (800 by 600 pixels) is too low for
// the table.
void HabitsTest::opensWithinTheScreen() {
    // Unlike the test before, this one takes the real screen as it is and lets the window choose
    // its size on opening.
    WindowFixture f;
    frmEdit& w = f.open();
    const QRect screen = w.screen()->availableGeometry();
    QVERIFY2(screen.contains(w.frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(w.frameGeometry().width())
                            .arg(w.frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
    const QSize table = TableSize(w);
    auto* vertical = w.findChild<QScrollBar*>(QStringLiteral("scrollVertical"));
    // A vertical bar must be there exactly when the window is lower than the table, so the same
    // line holds with and without the scale factor.
    QCOMPARE(vertical->isVisible(), w.height() < table.height());
    // The last box of the focus order comes into view when it takes the focus.
    ActivateWindow(w);
    auto* misc = f.control<QWidget>("txtMisc");
    misc->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(w.rect().intersects(QRect(misc->mapTo(&w, QPoint(0, 0)), misc->size())));
}

void HabitsTest::shortcutsRunTheirCommands() {
    WindowFixture f;
    const fs::path monza = f.writeTrack("Monza.dat", MonzaInfo());
    f.writeTrack("Spa.dat", MonzaInfo());
    frmEdit& w = f.open();
    ActivateWindow(w);
    f.clickFile(QStringLiteral("Monza.dat"));

    // Ctrl+S saves, from whatever box has the focus.
    f.control<QLineEdit>("txtCountry")->setFocus();
    f.type("txtCountry", QStringLiteral("Italia"));
    // The key goes to the box that has the focus, as from a keyboard. Sent to the window itself,
    // it would not show that a line edit lets the shortcut through.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadTrackInfo(monza).info.Country, std::string("Italia"));
    QCOMPARE(f.launcher.launches.size(), 1u);

    // F1 is Help.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // The sink has gathered one message so far, the help text, so the save before it said nothing.
    QCOMPARE(f.sink.shown.size(), 1u);
    QVERIFY(f.lastMessage().startsWith(QStringLiteral("You just have to select")));

    // F5 reads the file again: what another program wrote meanwhile shows.
    TrackInfo changed = MonzaInfo();
    // The country box still shows the saved Italia, so Elsewhere can only come from reading the
    // file again.
    changed.Country = "Elsewhere";
    WriteBytes(monza, TrackBytes(changed));
    f.writeTrack("New.dat", MonzaInfo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(f.text("txtCountry"), QStringLiteral("Elsewhere"));
    QVERIFY(f.fileList().contains(QStringLiteral("New.dat")));
    QCOMPARE(w.selectedFileName(), fs::path("Monza.dat"));

    // Ctrl+O asks for a file and opens it as a click would; a choice given up changes nothing.
    fs::path chosen = f.tracks / "Spa.dat";
    int asked = 0;
    // The chooser holds references to chosen and asked, so clearing chosen below changes what the
    // next Ctrl+O gets. An empty path stands for a dialog given up, and the count shows that the
    // chooser was asked that time too.
    w.setFileChooser([&] {
        ++asked;
        return chosen;
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    QCOMPARE(w.selectedFileName(), fs::path("Spa.dat"));
    QCOMPARE(f.text("txtPath"), DisplayName(f.tracks / "Spa.dat"));
    chosen.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(asked, 2);
    QCOMPARE(w.selectedFileName(), fs::path("Spa.dat"));

    // Still only the help text: neither reading again nor opening a file showed a message, and no
    // shortcut closed the window.
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.exits, 0);
}

void HabitsTest::placeIsRememberedAndRestored() {
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("pennarow.ini"));
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    fs::create_directory(f.tracks / "sub");
    f.writeTrack(fs::path("sub") / "Spa.dat", MonzaInfo());
    {
        frmEdit& w = f.open();
        w.setDirPath(f.tracks / "sub");
        QVERIFY(w.selectTrackFile("Spa.dat"));
        // Makes the remembered size differ from the one a window opens with, so that restoring it
        // can be told from doing nothing.
        w.resize(w.size() + QSize(120, 80));
        // The settings object ends with this block, which writes its values to the ini file. The
        // one made below then reads them back.
        QSettings settings(ini, QSettings::IniFormat);
        WriteWindowPlace(settings, w.place());
    }
    QSettings settings(ini, QSettings::IniFormat);
    const WindowPlace place = ReadWindowPlace(settings);
    QCOMPARE(place.folder, f.tracks / "sub");
    QCOMPARE(place.track, fs::path("Spa.dat"));

    frmEdit& w = f.open();
    const QSize grown = TableSize(w) + QSize(120, 80);
    // The geometry is restored while the window is hidden, as at program start, and the size is
    // read only once the window is shown and exposed.
    w.hide();
    QVERIFY(w.restorePlacement(place.geometry));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), grown);
    w.openPlace(place);
    QCOMPARE(w.fileListFolder(), f.tracks / "sub");
    QCOMPARE(w.selectedFileName(), fs::path("Spa.dat"));
    QCOMPARE(f.text("txtPath"), DisplayName(f.tracks / "sub" / "Spa.dat"));

    // A place that has gone since opens nothing and says nothing: the lists stay where they are.
    fs::remove_all(f.tracks / "sub");
    // The window leaves the removed folder first, so that openPlace() has a valid folder to stay
    // in. The empty sink below covers the whole test, the successful opening included.
    w.setDirPath(f.tracks);
    w.openPlace(place);
    QCOMPARE(w.fileListFolder(), f.tracks);
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
}

void HabitsTest::unusableSettingsAreIgnored() {
    QTemporaryDir folder;
    // Contents that make no sense give an empty place, value by value.
    const QString ini = folder.filePath(QStringLiteral("corrupt.ini"));
    // In turn: bytes without any structure, a relative folder, byte arrays where texts belong, and
    // unquoted commas, which QSettings reads as a list. The first needs its length of 18 spelled
    // out, since it begins with a zero byte at which the text would otherwise end.
    for (const QByteArray& contents :
         {QByteArray("\x00\xff\xfe garbage [[[\n=\n", 18),
          QByteArray("[window]\ngeometry=not a geometry\nfolder=relative/path\ntrack=x.dat\n"),
          QByteArray("[window]\nfolder=@ByteArray(/tmp)\ntrack=@ByteArray(../../etc/passwd)\n"),
          QByteArray("[window]\nfolder=a, b, c\ntrack=1\n")}) {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        QSettings settings(ini, QSettings::IniFormat);
        const WindowPlace place = ReadWindowPlace(settings);
        // The track must come back empty even where its text could be a file name, as x.dat beside
        // the relative folder. A folder may survive, but only an absolute one.
        QVERIFY2(place.track.empty(), contents.constData());
        QVERIFY(place.folder.empty() || place.folder.is_absolute());
        WindowFixture f;
        frmEdit& w = f.open();
        // Geometry that cannot be used is refused with false, and the window must keep the size it
        // opened with.
        QVERIFY(!w.restorePlacement(place.geometry));
        w.openPlace(place);
        QVERIFY(f.sink.shown.empty());
        QCOMPARE(w.size(), TableSize(w));
    }

    // A settings file that cannot be one is not even read.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    // No ini file exists here yet, which is no obstacle: a settings object is still returned. Null
    // is for a path that cannot be a file, made below by putting a folder in its place, so callers
    // must expect null.
    QVERIFY(OpenUserSettings() != nullptr);
    fs::create_directories(PathFromText(folder.path()) / "pennarow" / "pennarow.ini");
    QVERIFY(OpenUserSettings() == nullptr);
}

void HabitsTest::longValuesAreShownWholeAndMarked() {
    WindowFixture f;
    TrackInfo info = MonzaInfo();
    // Five characters for a box whose limit is four, as checked further down. The year is put in
    // as a longer text too, while the laps fit and must carry no mark.
    info.LengthMeters = "20832";
    info.Year = "1998-99";
    const fs::path file = f.writeTrack("Monza.dat", info);
    f.writeTrack("Spa.dat", info);
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    auto* length = f.control<QLineEdit>("txtLength");
    QCOMPARE(length->text(), QStringLiteral("20832"));
    QVERIFY2(length->toolTip().contains(QStringLiteral("5 characters")), qPrintable(length->toolTip()));
    QCOMPARE(f.text("txtYear"), QStringLiteral("1998-99"));
    QVERIFY(f.control<QLineEdit>("txtLaps")->toolTip().isEmpty());

    // Shown whole, saved unchanged.
    f.type("txtName", QStringLiteral("Monza"));
    // Another box was edited, so the save writes the length as it was read. Cut to the box's limit
    // it would end up as 2083.
    f.click("cmdSave");
    QCOMPARE(ReadTrackInfo(file).info.LengthMeters, std::string("20832"));

    // Typing still stops at the limit; once the value fits, the mark goes.
    length->setFocus();
    // Puts the cursor at the end without selecting. With a selection, the typed key would replace
    // text instead of running into the limit.
    length->end(false);
    QTest::keyClick(length, Qt::Key_7);
    QCOMPARE(length->text(), QStringLiteral("20832"));
    // Backspace turns 20832 into 2083, which has four characters and fits. The 7 typed next is
    // refused, because the limit holds again.
    QTest::keyClick(length, Qt::Key_Backspace);
    QTest::keyClick(length, Qt::Key_7);
    QCOMPARE(length->text(), QStringLiteral("2083"));
    QVERIFY(length->toolTip().isEmpty());
    QCOMPARE(length->maxLength(), 4);

    // A value that fits again is the box's own: the next file's value is marked afresh.
    f.sink.answers = {Answer::Discard};
    // The length now differs from the file, so moving to another track asks about the change. The
    // answer Discard lies ready for that question.
    f.clickFile(QStringLiteral("Spa.dat"));
    QCOMPARE(length->text(), QStringLiteral("20832"));
    QVERIFY(!length->toolTip().isEmpty());
}

void HabitsTest::readOnlyBoxesLookReadOnlyAndStaySelectable() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    const QColor editable = f.control<QLineEdit>("txtName")->palette().color(QPalette::Base);
    for (const char* name : {"txtPath", "lblAuthor"}) {
        auto* box = f.control<QLineEdit>(name);
        QVERIFY(box->isReadOnly());
        // The box takes the colour of the window around it, and the next line makes sure this is
        // not also the colour of an editable box.
        QCOMPARE(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window));
        QVERIFY2(box->palette().color(QPalette::Base) != editable, name);
        // Strong focus means that Tab and a click both reach the box, so its text can be selected
        // and copied without a mouse.
        QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
        box->selectAll();
        QCOMPARE(box->selectedText(), box->text());
        // With an empty text the comparison above would hold without anything being selected.
        QVERIFY(!box->text().isEmpty());
    }
}

void HabitsTest::boxesAreNamedByTheirLabels() {
    WindowFixture f;
    frmEdit& w = f.open();
    const std::pair<const char*, const char*> names[] = {
        {"txtPath", "Track Path"},
        {"txtName", "Track Name:"},
        {"txtCountry", "Country:"},
        {"txtLaps", "Laps (3-126)"},
        {"txtLength", "Track Length (0-9999 m)"},
        {"txtWare", "Tyre ware (14848-37887)"},
        {"txtQLap", "Qual Time"},
        {"txtRLap", "Race Time"},
        {"txtYear", "Year"},
        {"txtEvent", "Event (e.g F1, Cart)"},
        {"txtSlot", "Slot"},
        {"lblAuthor", "Author"},
        {"txtMisc", "Misc Text"},
        {"cmdSave", "Save"},
        {"cmdExit", "Exit"},
    };
    for (const auto& [box, name] : names) {
        // Asks through the interface screen readers use, so the label's text must really arrive as
        // the name of the box. Qt owns the returned object, and it is not deleted here.
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(f.control<QWidget>(box));
        QVERIFY2(accessible != nullptr, box);
        QCOMPARE(accessible->text(QAccessible::Name), QString::fromLatin1(name));
    }
    (void)w;
}

void HabitsTest::questionButtonsHaveAccessKeys() {
    MessageBoxSink sink;
    QStringList texts;
    // ask() does not return until its box is closed, so the check is queued beforehand and runs
    // inside the box's own event loop. reject() at its end closes the box and lets ask() return.
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        for (QAbstractButton* button : box->buttons())
            texts << button->text();
        box->reject();
    });
    sink.ask(nullptr, MessageIcon::Warning, QStringLiteral("?"),
             {Answer::Save, Answer::Discard, Answer::SaveAnyway, Answer::Cancel});
    // The order of the buttons depends on the platform's style, so the texts are compared sorted.
    // The ampersand marks the access key and sorts before the letters.
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("&Discard"), QStringLiteral("&Save"),
                                 QStringLiteral("Cancel"), QStringLiteral("Save &anyway")}));
}

} // namespace pennarow::testing

QTEST_MAIN(pennarow::testing::HabitsTest)
#include "habits_test.moc"
