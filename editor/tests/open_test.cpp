// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a file or folder named on the command line or dropped onto the window.

#include "messages.h"
#include "native_names.h"
#include "window_fixture.h"

#include <QMimeData>
#include <QUrl>
#include <QWindow>

namespace pennarow::testing {

namespace {

// A folder of tracks with a subfolder, and the window open on another folder.
struct OpenFixture : WindowFixture {
    // The base fixture is built before the members, so tracks is already usable when root is
    // derived from it. The test tables give their paths relative to root.
    OpenFixture() : root(tracks.parent_path()) {
        writeTrack("Monza.dat", MonzaInfo());
        // Carries the .dat name but no block, so it can be selected and still has to bring up a
        // message.
        WriteBytes(tracks / "Notes.dat", "plain notes, no info block");
        // The bytes are those of a good track, so only the name can be the reason for refusing it.
        WriteBytes(tracks / "Monza copy.txt", TrackBytes(MonzaInfo()));
        fs::create_directories(tracks / "Sub");
        WriteBytes(tracks / "Sub" / "Imola.dat", TrackBytes(MonzaInfo()));
        open();
        // The window starts on app, a folder none of the tests open. "The lists stayed" can then
        // be told apart from "the lists went to tracks".
        window->setDirPath(app);
        // Messages from setting up are dropped, because the tests count the entries in shown
        // exactly.
        sink.shown.clear();
    }

    // Compares the folder, the file list and the selection with dir, which is relative to root,
    // and selected, which is empty for no selection. A failing QCOMPARE returns from this helper
    // only, so the calling test runs on and is still reported as failed.
    void checkOpened(const QString& dir, const QByteArray& selected) const {
        const fs::path folder = root / dir.toStdString();
        QCOMPARE(window->dirPath(), folder);
        QCOMPARE(window->fileListFolder(), folder);
        QCOMPARE(window->selectedFileName(), fs::path(selected.toStdString()));
        // A file without an info block is selected too, but with a message, and then the boxes are
        // not compared.
        if (!selected.isEmpty() && sink.shown.empty()) {
            QCOMPARE(text("txtPath"), DisplayName(folder / selected.toStdString()));
            QCOMPARE(text("txtName"), QString::fromLatin1(MonzaInfo().Name));
        }
    }

    const fs::path root;
};

// Builds the encoded URL of a local file. Outside Windows the native bytes are percent-encoded one
// by one with the slashes kept, so a name byte FF becomes %FF and survives where a trip through
// QString could change it.
QByteArray LocalFileUrl(const fs::path& path) {
#ifdef _WIN32
    return QUrl::fromLocalFile(DisplayName(path)).toEncoded();
#else
    // The name's own bytes, which need not be UTF-8.
    return "file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/");
#endif
}

// A drag entering the window at `at` and dropped there, through the window's own delivery,
// which picks the control under the point or the nearest one above it that takes drops.
struct DropResult {
    bool enterAccepted;
    bool dropAccepted;
    // The action left in the event after delivery, which is what a drag source would go by.
    Qt::DropAction action;
};

// sendEvent delivers synchronously, so the flags can be read as soon as it returns. The events go
// to the QWindow, not to a widget, so the window must already have its native handle.
DropResult Drop(frmEdit& w, const QPoint& at, const QMimeData& data, Qt::DropActions actions) {
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.windowHandle(), &enter);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.windowHandle(), &drop);
    return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

// Gives a point in window coordinates: the centre of the named control, or a spot just inside the
// bottom right corner when the name is empty.
QPoint PointOn(frmEdit& w, const QString& control) {
    if (control.isEmpty())
        return {w.width() - 2, w.height() - 2}; // below and right of every frame
    auto* widget = w.findChild<QWidget*>(control);
    Q_ASSERT(widget != nullptr);
    return widget->mapTo(&w, widget->rect().center());
}

} // namespace

class OpenTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the _data slot with the same name. Each run builds
    // its own OpenFixture, so rows cannot affect one another.
    void openPathOpensFilesAndFolders_data();
    void openPathOpensFilesAndFolders();
    void openPathTakesRelativePaths();
    void fileOfTheShownFolderIsSelectedThere();
    void droppedFileOrFolderOpensAsACopy_data();
    void droppedFileOrFolderOpensAsACopy();
    void otherDragsAreRefused_data();
    void otherDragsAreRefused();
};

void OpenTest::openPathOpensFilesAndFolders_data() {
    QTest::addColumn<QString>("path"); // below the fixture's root
    QTest::addColumn<QString>("dir");  // where the lists open; empty: they stay
    QTest::addColumn<QByteArray>("selected");
    QTest::addColumn<QString>("message");
    // What openPath returns, which is separate from whether a message appears: a file without a
    // block gives a message and true.
    QTest::addColumn<bool>("opened");

    QTest::newRow("track file") << "tracks/Monza.dat"
                                << "tracks" << QByteArray("Monza.dat") << QString() << true;
    // Paths compare element by element, so the folder has to come out as tracks; tracks/Sub/..
    // would not be equal to it.
    QTest::newRow("file through ..") << "tracks/Sub/../Monza.dat"
                                     << "tracks" << QByteArray("Monza.dat") << QString() << true;
    QTest::newRow("folder") << "tracks/Sub"
                            << "tracks/Sub" << QByteArray() << QString() << true;
    // A trailing separator adds an empty last element to a path, so it has to be gone from dirPath
    // as well.
    QTest::newRow("folder with separator") << "tracks/Sub/"
                                           << "tracks/Sub" << QByteArray() << QString() << true;
    QTest::newRow("folder with .") << "tracks/./Sub/."
                                   << "tracks/Sub" << QByteArray() << QString() << true;
    QTest::newRow("no info block")
        << "tracks/Notes.dat"
        << "tracks" << QByteArray("Notes.dat") << NotSupportedText() << true;
    // The lists still move to the file's folder, but nothing is selected there and the call
    // reports false.
    QTest::newRow("not named .dat") << "tracks/Monza copy.txt"
                                    << "tracks" << QByteArray() << QStringLiteral("*.dat") << false;
#ifdef _WIN32
    // Windows' own words for it (the Windows tests compare them with FormatMessageW's).
    const QString missing = ReasonText(std::make_error_code(std::errc::no_such_file_or_directory));
#else
    // Looked for as a part of the message, so the rest of the system's wording does not matter.
    const QString missing = QStringLiteral("No such file");
#endif
    QTest::newRow("missing") << "tracks/Gone.dat" << QString() << QByteArray() << missing << false;
    QTest::newRow("below a file") << "tracks/Monza.dat/x" << QString() << QByteArray()
#ifdef _WIN32
                                  << missing << false;
#else
                                  << QStringLiteral("Not a directory") << false;
#endif
}

void OpenTest::openPathOpensFilesAndFolders() {
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QFETCH(QByteArray, selected);
    QFETCH(QString, message);
    QFETCH(bool, opened);
    OpenFixture f;

    QCOMPARE(f.window->openPath(f.root / path.toStdString()), opened);
    // An empty dir means the window must still be on app, where the fixture put it.
    f.checkOpened(dir.isEmpty() ? QStringLiteral("app") : dir, selected);
    if (message.isEmpty()) {
        QCOMPARE(f.sink.shown.size(), 0u);
    } else {
        QCOMPARE(f.sink.shown.size(), 1u);
        QVERIFY2(f.lastMessage().contains(message), qPrintable(f.lastMessage()));
    }
}

void OpenTest::openPathTakesRelativePaths() {
    OpenFixture f;
    const fs::path before = fs::current_path();
    fs::current_path(f.root);
    const bool opened = f.window->openPath("tracks/Monza.dat");
    // The current folder belongs to the whole process. It is put back before the checks, since a
    // failing QVERIFY would leave the function and the later tests would run in the wrong folder.
    fs::current_path(before);

    QVERIFY(opened);
    f.checkOpened(QStringLiteral("tracks"), "Monza.dat");
}

void OpenTest::fileOfTheShownFolderIsSelectedThere() {
    // Also a file made after the list was filled.
    OpenFixture f;
    // The folder is shown before openPath is called, so this covers opening a file without a
    // change of folder.
    QVERIFY(f.window->setDirPath(f.tracks));
    f.writeTrack("Zandvoort.dat", MonzaInfo());

    QVERIFY(f.window->openPath(f.tracks / "Monza.dat"));
    f.checkOpened(QStringLiteral("tracks"), "Monza.dat");
    QVERIFY(f.window->openPath(f.tracks / "Zandvoort.dat"));
    f.checkOpened(QStringLiteral("tracks"), "Zandvoort.dat");
    QCOMPARE(f.sink.shown.size(), 0u);
}

void OpenTest::droppedFileOrFolderOpensAsACopy_data() {
    QTest::addColumn<QString>("control"); // where it is dropped; empty: the window's background
    QTest::addColumn<QByteArray>("name"); // below the tracks folder
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QByteArray>("selected");

    QTest::newRow("on the window")
        << QString() << QByteArray("Monza.dat") << "tracks" << QByteArray("Monza.dat");
    QTest::newRow("on a text box")
        << "txtName" << QByteArray("Monza.dat") << "tracks" << QByteArray("Monza.dat");
    QTest::newRow("on the misc text")
        << "txtMisc" << QByteArray("Monza.dat") << "tracks" << QByteArray("Monza.dat");
    QTest::newRow("on the file list")
        << "File1" << QByteArray("Monza.dat") << "tracks" << QByteArray("Monza.dat");
    QTest::newRow("a folder") << "txtName" << QByteArray("Sub") << "tracks/Sub" << QByteArray();
#ifndef _WIN32
    // The bytes FF and FE never occur in UTF-8, so this name only arrives intact if no step
    // decodes it as text.
    QTest::newRow("name not UTF-8") << QString() << QByteArray("Mon\xFF\xFEza.dat") << "tracks"
                                    << QByteArray("Mon\xFF\xFEza.dat");
#endif
}

void OpenTest::droppedFileOrFolderOpensAsACopy() {
    QFETCH(QString, control);
    QFETCH(QByteArray, name);
    QFETCH(QString, dir);
    QFETCH(QByteArray, selected);
    OpenFixture f;
    // Creates the file the row names. The fixture has no file with the non-UTF-8 name, so that row
    // depends on this.
    if (!selected.isEmpty())
        f.writeTrack(selected.toStdString(), MonzaInfo());
    QMimeData data;
    data.setUrls({QUrl::fromEncoded(LocalFileUrl(f.tracks / name.toStdString()))});
    // The same URL is offered as plain text too, which a text box could insert as typed text
    // instead of letting the window open the file.
    data.setText(QString::fromLatin1(LocalFileUrl(f.tracks / name.toStdString())));

    // A file manager proposes a move; taking it as one would let it delete the track.
    const DropResult result = Drop(*f.window, PointOn(*f.window, control), data,
                                   Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

    QVERIFY(result.enterAccepted);
    QVERIFY(result.dropAccepted);
    QCOMPARE(result.action, Qt::CopyAction);
    // Polls, so the opening may also finish after the drop event has returned.
    QTRY_COMPARE(f.window->dirPath(), f.root / dir.toStdString());
    f.checkOpened(dir, selected);
    QCOMPARE(f.sink.shown.size(), 0u);
    // Finding "file:" in a box would mean that the control took the drop as text.
    QVERIFY(!f.text("txtName").contains(QStringLiteral("file:")));
    QVERIFY(!f.text("txtMisc").contains(QStringLiteral("file:")));
}

void OpenTest::otherDragsAreRefused_data() {
    QTest::addColumn<QStringList>("urls"); // "@" stands for the tracks folder
    QTest::addColumn<Qt::DropActions>("actions");

    // Copying is allowed here, so the rows using it must be refused for their URLs and not for
    // their actions.
    const Qt::DropActions any = Qt::CopyAction | Qt::MoveAction;
    QTest::newRow("two files") << QStringList{"@/Monza.dat", "@/Notes.dat"} << any;
    QTest::newRow("web address") << QStringList{"https://example.org/Monza.dat"} << any;
    QTest::newRow("move only") << QStringList{"@/Monza.dat"} << Qt::DropActions(Qt::MoveAction);
}

void OpenTest::otherDragsAreRefused() {
    QFETCH(QStringList, urls);
    QFETCH(Qt::DropActions, actions);
    OpenFixture f;
    QList<QUrl> list;
    for (const QString& url : urls) {
        // mid(2) cuts off "@/", so "@/Monza.dat" becomes Monza.dat in the tracks folder.
        list << (url.startsWith(QLatin1Char('@'))
                     ? QUrl::fromEncoded(LocalFileUrl(f.tracks / url.mid(2).toStdString()))
                     : QUrl(url));
    }
    QMimeData data;
    data.setUrls(list);

    const DropResult result = Drop(*f.window, PointOn(*f.window, QString()), data, actions);
    // Gives an opening that was put off to the event loop time to happen; without the wait the
    // checks below could pass too early.
    QTest::qWait(10);

    QVERIFY(!result.enterAccepted);
    QVERIFY(!result.dropAccepted);
    f.checkOpened(QStringLiteral("app"), QByteArray());
    QCOMPARE(f.sink.shown.size(), 0u);
}

} // namespace pennarow::testing

QTEST_MAIN(pennarow::testing::OpenTest)
#include "open_test.moc"
