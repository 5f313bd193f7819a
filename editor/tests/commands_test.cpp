// Save, Help, About and Exit, and the real message box.

#include "window_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace pennarow::testing {

class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void saveWritesTheBoxesAndKeepsTheRestOfTheFile();
    void saveWritesCutValuesAndTidiesTheLapBoxes();
    void saveRefusesWhatIsNotTheShownTrack();
    void tooLongSaveChangesNothing();
    void helpAndAboutShowTheirTexts();
    void exitRemovesTheCheckerScript();
    void realMessageBoxHasCaptionIconAndText();
};

void CommandsTest::saveWritesTheBoxesAndKeepsTheRestOfTheFile() {
    WindowFixture f;
    const fs::path file = f.writeTrack("Monza.dat", MonzaInfo());
    const std::string before = ReadBytes(file);
    frmEdit& w = f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    f.control<QLineEdit>("txtName")->setText(QStringLiteral(u"Imola é"));
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);

    TrackInfo expected = MonzaInfo();
    expected.Name = "Imola \xE9";
    const std::string after = ReadBytes(file);
    QCOMPARE(ReadTrackInfo(file).info, expected);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.substr(kBlockSize), before.substr(kBlockSize)); // the racing data
    std::string block = ComposeBlock(expected);
    block.resize(kBlockSize, '\0');
    QCOMPARE(after.substr(0, kBlockSize), block);
    QVERIFY(fs::exists(f.app / "Check2.bat"));

    // Saving again unedited gives the same bytes, the description's line breaks included.
    f.click("cmdSave");
    QCOMPARE(ReadBytes(file), after);

    // An edited description gets Windows line breaks.
    f.control<QPlainTextEdit>("txtMisc")->setPlainText(QStringLiteral("one\ntwo"));
    f.click("cmdSave");
    QCOMPARE(ReadTrackInfo(file).info.Desc, std::string("one\r\ntwo"));
    QVERIFY(f.sink.shown.empty());
}

void CommandsTest::saveWritesCutValuesAndTidiesTheLapBoxes() {
    WindowFixture f;
    TrackInfo info = MonzaInfo();
    info.Year = "199899";
    info.LapRecord = "None Entered";
    info.LapRecordQualify = "";
    const fs::path file = f.writeTrack("Spa.dat", info);
    f.open();
    f.clickFile(QStringLiteral("Spa.dat"));
    f.click("cmdSave");
    QVERIFY(f.sink.shown.empty());
    const ReadResult read = ReadTrackInfo(file);
    QCOMPARE(read.info.Year, std::string("1998"));
    QVERIFY(ReadBytes(file).find("|LapRecord|None Entered|LapRecordQualify|None Entered|") !=
            std::string::npos);
    QCOMPARE(f.text("txtRLap"), QString());
    QCOMPARE(f.text("txtQLap"), QString());
    QCOMPARE(f.text("txtYear"), QStringLiteral("1998"));
}

void CommandsTest::saveRefusesWhatIsNotTheShownTrack() {
    struct Case {
        const char* what;
        std::function<void(WindowFixture&)> before; // runs after Monza.dat was clicked
        const char* messagePart;
    };
    const std::vector<Case> cases{
        {"nothing selected",
         [](WindowFixture& f) { f.control<QListWidget>("File1")->clearSelection(); },
         "select a track file"},
        {"after a not-supported file",
         [](WindowFixture& f) { f.clickFile(QStringLiteral("notrack.dat")); },
         "do not show the selected file"},
        {"after a failed read",
         [](WindowFixture& f) {
             fs::remove(f.tracks / "Spa.dat");
             f.clickFile(QStringLiteral("Spa.dat"));
             f.writeTrack("Spa.dat", TrackInfo{});
         },
         "do not show the selected file"},
        {"magic gone since the click",
         [](WindowFixture& f) {
             WriteBytes(f.tracks / "Monza.dat", "overwritten by another tool");
         },
         "no longer begins with a track info block"},
        {"file gone since the click", [](WindowFixture& f) { fs::remove(f.tracks / "Monza.dat"); },
         "could not read"},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        f.writeTrack("Monza.dat", MonzaInfo());
        f.writeTrack("Spa.dat", TrackInfo{});
        WriteBytes(f.tracks / "notrack.dat", std::string(5000, 'n'));
        f.open();
        f.clickFile(QStringLiteral("Monza.dat"));
        c.before(f);
        std::vector<std::string> files;
        for (const char* name : {"Monza.dat", "Spa.dat", "notrack.dat"})
            files.push_back(ReadBytes(f.tracks / name));
        f.sink.shown.clear();

        f.click("cmdSave");
        QVERIFY2(f.sink.shown.size() == 1, c.what);
        QVERIFY2(f.lastMessage().contains(QLatin1String(c.messagePart)),
                 qPrintable(QLatin1String(c.what) + QStringLiteral(": ") + f.lastMessage()));
        int i = 0;
        for (const char* name : {"Monza.dat", "Spa.dat", "notrack.dat"})
            QVERIFY2(ReadBytes(f.tracks / name) == files[i++], c.what);
        QVERIFY2(!fs::exists(f.app / "Check2.bat"), c.what);
        QCOMPARE(f.sink.shown.back().cursor, Qt::WaitCursor);
        QCOMPARE(f.window->cursor().shape(), Qt::ArrowCursor);
    }
}

void CommandsTest::tooLongSaveChangesNothing() {
    WindowFixture f;
    const fs::path file = f.writeTrack("Monza.dat", MonzaInfo());
    const std::string before = ReadBytes(file);
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));

    TrackInfo fits = MonzaInfo();
    fits.Desc.clear();
    const std::size_t room = kBlockSize - ComposeBlock(fits).size();
    const QString desc(static_cast<qsizetype>(room + 1), QLatin1Char('d'));
    f.control<QPlainTextEdit>("txtMisc")->setPlainText(desc);
    f.click("cmdSave");
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    QCOMPARE(f.lastMessage(), QStringLiteral("You have used  4001 byts of text, you may not use "
                                             "more then 4000 byts of text"));
    QCOMPARE(ReadBytes(file), before);
    QVERIFY(!fs::exists(f.app / "Check2.bat"));
    QCOMPARE(f.text("txtMisc"), desc);
    QCOMPARE(f.sink.shown.back().cursor, Qt::WaitCursor);
    QCOMPARE(f.window->cursor().shape(), Qt::ArrowCursor);

    // One character less fills the block exactly.
    f.control<QPlainTextEdit>("txtMisc")->setPlainText(desc.left(desc.size() - 1));
    f.click("cmdSave");
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(ReadBytes(file).substr(0, kBlockSize).back(), '|');
}

void CommandsTest::helpAndAboutShowTheirTexts() {
    WindowFixture f;
    f.open();
    f.click("cmdHelp");
    f.click("cmdAbout");
    QCOMPARE(f.sink.shown.size(), 2u);
    QCOMPARE(f.sink.shown[0].icon, MessageIcon::Information);
    QCOMPARE(f.sink.shown[0].text,
             QStringLiteral("You just have to select a zq3 track in the file menu and you will "
                            "then see the data for this track in the program. Change the data "
                            "you want to change and then press the Save button to save the new "
                            "data to the Track File."));
    QCOMPARE(f.sink.shown[1].icon, MessageIcon::Information);
    const QString about = f.sink.shown[1].text;
    QVERIFY(about.startsWith(QStringLiteral("Pennarow ")));
    QVERIFY(about.contains(QStringLiteral("2026")));
    QVERIFY(!about.contains(QLatin1Char('\n')));
}

void CommandsTest::exitRemovesTheCheckerScript() {
    WindowFixture f;
    f.open();
    WriteBytes(f.app / "Check2.bat", "old script\r\n");
    WriteBytes(f.app / "Check.exe", "checker");
    f.click("cmdExit");
    QCOMPARE(f.exits, 1);
    QVERIFY(!fs::exists(f.app / "Check2.bat"));
    QVERIFY(fs::exists(f.app / "Check.exe"));
    f.click("cmdExit"); // nothing to remove: still ends, silently
    QCOMPARE(f.exits, 2);
    QVERIFY(f.sink.shown.empty());

    // Closing by the frame leaves the script.
    WriteBytes(f.app / "Check2.bat", "old script\r\n");
    f.window->close();
    QCOMPARE(f.exits, 2);
    QVERIFY(fs::exists(f.app / "Check2.bat"));
}

void CommandsTest::realMessageBoxHasCaptionIconAndText() {
    struct Seen {
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        int buttons = 0;
    };
    for (MessageIcon icon : {MessageIcon::Information, MessageIcon::Error}) {
        Seen seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            poll.stop();
            seen = {box->windowTitle(), box->icon(), box->text(),
                    static_cast<int>(box->buttons().size())};
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        MessageBoxSink sink;
        sink.show(nullptr, icon, QStringLiteral("Some text"));
        QCOMPARE(seen.caption, QStringLiteral("Pennarow"));
        QCOMPARE(seen.icon,
                 icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information);
        QCOMPARE(seen.text, QStringLiteral("Some text"));
        QCOMPARE(seen.buttons, 1);
    }
}

} // namespace pennarow::testing

QTEST_MAIN(pennarow::testing::CommandsTest)
#include "commands_test.moc"
