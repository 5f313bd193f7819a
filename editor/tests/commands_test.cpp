// SPDX-License-Identifier: GPL-3.0-or-later
// Save, Help, About and Exit, and the real message box.

#include "window_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace pennarow::testing {

// Drives the editor's window through its buttons and checks what comes of it: the track file's
// bytes, the boxes, the messages, the status line and the hand-off to the checker. The save tests
// share one path: a fixture writes a track file, the window opens, a click on the file fills the
// boxes, a box may be changed, and Save is clicked. The fixture's sink and launcher record
// messages and launches instead of showing or running them, except where a test asks for the real
// checker. The last two tests use no fixture and answer real message boxes. Qt Test feeds each
// `_data` slot's rows to the slot of the same name.
class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void saveWritesTheBoxesAndKeepsTheRestOfTheFile();
    void uneditedFieldsAreWrittenBackAsRead();
    void lapBoxesNoneEnteredAreTidied();
    void saveRefusesWhatIsNotTheShownTrack_data();
    void saveRefusesWhatIsNotTheShownTrack();
    void saveThatWouldNotReadBackAsksFirst_data();
    void saveThatWouldNotReadBackAsksFirst();
    void tooLongSaveChangesNothing();
    void helpAndAboutShowTheirTexts();
    void exitRemovesTheCheckerScript();
    void statusLineSaysWhetherTheCheckerStarted();
    void realMessageBoxHasCaptionIconAndText();
    void realQuestionDefaultsToCancel_data();
    void realQuestionDefaultsToCancel();
};

// Compares the saved file in two halves, split at kBlockSize: the info block must equal a freshly
// composed one, and everything behind it must be what it was before the save.
void CommandsTest::saveWritesTheBoxesAndKeepsTheRestOfTheFile() {
    WindowFixture f;
    const fs::path file = f.writeTrack("Monza.dat", MonzaInfo());
    const std::string before = ReadBytes(file);
    frmEdit& w = f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    f.control<QLineEdit>("txtName")->setText(QStringLiteral(u"Imola é"));
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    // The hourglass belongs to the save alone; once the click has returned, the window must have
    // its normal cursor back.
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);

    TrackInfo expected = MonzaInfo();
    // The box holds Unicode, the file one byte per character: é is stored as the single byte E9.
    expected.Name = "Imola \xE9";
    const std::string after = ReadBytes(file);
    QCOMPARE(ReadTrackInfo(file).info, expected);
    // A save replaces the block in place, so the file neither grows nor shrinks, however long the
    // new name is.
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.substr(kBlockSize), before.substr(kBlockSize)); // the racing data
    std::string block = ComposeBlock(expected);
    // ComposeBlock returns the text alone. The unused rest of the block is NUL in the file, so the
    // expected text is padded the same way before the two are compared.
    block.resize(kBlockSize, '\0');
    QCOMPARE(after.substr(0, kBlockSize), block);
    // Exactly one launch, with the program's folder, the track's folder and the bare file name as
    // separate values.
    QCOMPARE(f.launcher.launches, (std::vector<Launch>{{f.app, f.tracks, "Monza.dat"}}));
    QVERIFY(f.sink.asked.empty());
    // The status line says what happened, the checker's part as the hand-off put it.
    QCOMPARE(w.statusText(), QStringLiteral(u"Saved Monza.dat \u2014 Check.exe started"));
    auto* status = f.control<QWidget>("lblStatus");
    QVERIFY(status->isVisible());
    // A widget can count as visible while it lies beyond the window's edge, so its place is
    // checked as well.
    QVERIFY(w.rect().contains(status->geometry()));
    // With no outcome text from the hand-off, the status line must end after the file name,
    // without the dash.
    f.launcher.outcome.clear();

    // Saving again unedited gives the same bytes, the description's line breaks included.
    f.click("cmdSave");
    QCOMPARE(ReadBytes(file), after);
    QCOMPARE(w.statusText(), QStringLiteral("Saved Monza.dat"));

    // An edited description gets Windows line breaks.
    f.control<QPlainTextEdit>("txtMisc")->setPlainText(QStringLiteral("one\ntwo"));
    f.click("cmdSave");
    QCOMPARE(ReadTrackInfo(file).info.Desc, std::string("one\r\ntwo"));
    QVERIFY(f.sink.shown.empty());
}

// Fills the file with values that any parsing, trimming or reformatting on the way through the
// boxes would change, such as "0053" turning into "53". The save must take untouched fields from
// what was read, not from what the boxes show.
void CommandsTest::uneditedFieldsAreWrittenBackAsRead() {
    WindowFixture f;
    TrackInfo info = MonzaInfo();
    // The length is given because the constructor would otherwise stop at the NUL. All six bytes,
    // "za" included, must survive a save although the box shows only "Mon".
    info.Name = std::string("Mon\0za", 6);
    info.Laps = "0053";
    info.Year = "1998-99";
    info.Slot = "123";
    info.Tyre = "200000";
    info.LengthMeters = "05793";
    info.LapRecord = "1:21.0460";
    info.LapRecordQualify = "01:19.525";
    const fs::path file = f.writeTrack("Monza.dat", info);
    // Taken before the window opens, so that every later comparison is with the file as it was
    // first written.
    const std::string racingData = ReadBytes(file).substr(kBlockSize);
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    QCOMPARE(f.text("txtName"), QStringLiteral("Mon")); // a box ends at a NUL
    QCOMPARE(f.text("txtLaps"), QStringLiteral("0053")); // and shows values past its limit whole

    // Only the edited field changes; every other one keeps its own bytes.
    const auto expectBlock = [&](const TrackInfo& expected) {
        // Builds the whole expected file, the padded block followed by the racing data, so one
        // comparison covers both the fields and the bytes behind them.
        std::string block = ComposeBlock(expected);
        block.resize(kBlockSize, '\0');
        return ReadBytes(file) == block + racingData;
    };
    f.type("txtCountry", QStringLiteral("Italia"));
    f.click("cmdSave");
    info.Country = "Italia";
    QVERIFY(expectBlock(info));
    f.click("cmdSave"); // and again, unedited
    QVERIFY(expectBlock(info));

    // An edited box replaces the field with what it shows; text typed back as the box showed
    // it is no edit.
    f.type("txtLaps", QStringLiteral("12"));
    // Event goes from its first text to "F2" and back. The expected fields below change only Laps
    // and Slot, so Event must come out with the bytes it was read with.
    f.type("txtEvent", QStringLiteral("F2"));
    f.type("txtEvent", QStringLiteral("F1"));
    f.type("txtSlot", QStringLiteral("7"));
    f.click("cmdSave");
    info.Laps = "12";
    info.Slot = "7";
    QVERIFY(expectBlock(info));
    QVERIFY(f.sink.shown.empty());
    QVERIFY(f.sink.asked.empty());
}

// Both ways of having no lap time, the words "None Entered" and an empty value, end up the same:
// the words in the file and an empty box. Nothing is typed here, so the title must not carry the
// star of unsaved edits, and no question may come up.
void CommandsTest::lapBoxesNoneEnteredAreTidied() {
    WindowFixture f;
    TrackInfo info = MonzaInfo();
    info.LapRecord = "None Entered";
    info.LapRecordQualify = "";
    const fs::path file = f.writeTrack("Spa.dat", info);
    f.open();
    f.clickFile(QStringLiteral("Spa.dat"));
    f.click("cmdSave");
    QVERIFY(f.sink.shown.empty());
    QVERIFY(f.sink.asked.empty());
    QVERIFY(ReadBytes(file).find("|LapRecord|None Entered|LapRecordQualify|None Entered|") !=
            std::string::npos);
    QCOMPARE(f.text("txtRLap"), QString());
    QCOMPARE(f.text("txtQLap"), QString());
    QCOMPARE(f.shownTitle(), QStringLiteral("Pennarow"));
}

namespace {

// One way to make the selected file and the boxes disagree, or to spoil the file, before Save is
// clicked, with a piece of the message that must follow.
struct RefusalCase {
    std::function<void(WindowFixture&)> before; // runs after Monza.dat was clicked
    const char* messagePart;
};

// Held in one place because both the data slot and the test use it. A row carries only its index,
// which Qt Test can store in an int column, where the functions themselves would need a registered
// type.
const std::vector<RefusalCase>& RefusalCases() {
    static const std::vector<RefusalCase> cases{
        {[](WindowFixture& f) { f.control<QListWidget>("File1")->clearSelection(); },
         "select a track file"},
        {[](WindowFixture& f) { f.clickFile(QStringLiteral("notrack.dat")); },
         "do not show the selected file"},
        {[](WindowFixture& f) {
             // The file is missing just for the click, so that reading it fails, and is then
             // written again. At the save it exists and is a proper track, so the refusal can only
             // come from the boxes not showing it.
             fs::remove(f.tracks / "Spa.dat");
             f.clickFile(QStringLiteral("Spa.dat"));
             f.writeTrack("Spa.dat", TrackInfo{});
         },
         "do not show the selected file"},
        {[](WindowFixture& f) {
             // The boxes still show Monza.dat here and the selection is right; only the bytes on
             // disk have changed. The save has to look at the file again instead of relying on the
             // earlier read.
             WriteBytes(f.tracks / "Monza.dat", "overwritten by another tool");
         },
         "no longer begins with a track info block"},
        // What failed, for the user, is the save.
        {[](WindowFixture& f) { fs::remove(f.tracks / "Monza.dat"); }, "could not save"},
    };
    return cases;
}

} // namespace

void CommandsTest::saveRefusesWhatIsNotTheShownTrack_data() {
    QTest::addColumn<int>("row");
    // In the order of RefusalCases(), one name for each case; a new case needs its name at the
    // same position.
    const char* names[] = {"nothing selected", "after a not-supported file", "after a failed read",
                           "magic gone since the click", "file gone since the click"};
    for (int row = 0; row < static_cast<int>(RefusalCases().size()); ++row)
        QTest::newRow(names[row]) << row;
}

void CommandsTest::saveRefusesWhatIsNotTheShownTrack() {
    QFETCH(int, row);
    const RefusalCase& c = RefusalCases()[static_cast<std::size_t>(row)];
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    f.writeTrack("Spa.dat", TrackInfo{});
    WriteBytes(f.tracks / "notrack.dat", std::string(5000, 'n'));
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    c.before(f);
    // The contents are taken after the case's own changes, so the comparison below shows what Save
    // did and not what the setup did.
    std::vector<std::string> files;
    for (const char* name : {"Monza.dat", "Spa.dat", "notrack.dat"})
        files.push_back(ReadBytes(f.tracks / name));
    // The setup may have brought up a message of its own, such as the one for a failed read. Only
    // the save's message is to be counted.
    f.sink.shown.clear();

    f.click("cmdSave");
    QCOMPARE(f.sink.shown.size(), 1u);
    QVERIFY2(f.lastMessage().contains(QLatin1String(c.messagePart)), qPrintable(f.lastMessage()));
    // Walks `files` in step with the names, so this loop must list them in the same order as the
    // one that filled it.
    int i = 0;
    for (const char* name : {"Monza.dat", "Spa.dat", "notrack.dat"})
        QCOMPARE(ReadBytes(f.tracks / name), files[static_cast<std::size_t>(i++)]);
    QVERIFY(f.launcher.launches.empty());
    // The sink notes the cursor at the moment of the message: the hourglass is still on while the
    // message shows and gone once the click has returned.
    QCOMPARE(f.sink.shown.back().cursor, Qt::WaitCursor);
    QCOMPARE(f.window->cursor().shape(), Qt::ArrowCursor);
}

void CommandsTest::saveThatWouldNotReadBackAsksFirst_data() {
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed"); // each field's line in the warning, as it begins
    QTest::addColumn<QString>("readBack");   // what txtName shows after Save anyway

    QTest::newRow("characters the code page lacks")
        << QByteArray("txtName") << QStringLiteral(u"Café € 中文")
        << QStringList{QStringLiteral(u"Track Name: \"Café € ??\" (track files cannot hold")}
        << QStringLiteral(u"Café € ??");
    // The bar separates names and values in the block, so the typed text closes the description
    // after "Fast" and the reader then meets "Laps" and "99" as a field. One edit therefore gives
    // two lines, one of them for a box that was not touched.
    QTest::newRow("a bar in a value")
        << QByteArray("txtMisc") << QStringLiteral("Fast|Laps|99|")
        << QStringList{QStringLiteral("Misc Text: \"Fast\" (a \"|\" in it"),
                       QStringLiteral("Laps (3-126): \"99\" (a \"|\" in a field before it")}
        << QString::fromLatin1(MonzaInfo().Name.c_str());
    // A long description pushes the fields behind it out of reach. The question also says how much
    // to cut: 184 fewer than the 900 typed here leaves 716 characters.
    QTest::newRow("fields past the reader's reach")
        << QByteArray("txtMisc") << QString(900, QLatin1Char('d'))
        << QStringList{QStringLiteral("Laps (3-126): \"dddd"),
                       QStringLiteral("Qual Time: \"\" (it lies past character 1000"),
                       QStringLiteral("With 184 characters fewer in Misc Text, every field")}
        << QString::fromLatin1(MonzaInfo().Name.c_str());
    // Values the labels do not allow are warned about in the same box, and never refused.
    QTest::newRow("laps outside the label's range")
        << QByteArray("txtLaps") << QStringLiteral("200")
        << QStringList{QStringLiteral("Laps 200 is outside 3-126 that the label gives")}
        << QString::fromLatin1(MonzaInfo().Name.c_str());
    // Read as a floating-point number, 2e4 would be 20000 and inside the range. It must still be
    // warned about, so the exponent form does not count as a number here.
    QTest::newRow("tyre wear that is no number")
        << QByteArray("txtWare") << QStringLiteral("2e4")
        << QStringList{QStringLiteral("Tyre ware \"2e4\" is not a number in 14848-37887 that "
                                      "the label gives")}
        << QString::fromLatin1(MonzaInfo().Name.c_str());
    QTest::newRow("a year that is not digits")
        << QByteArray("txtYear") << QStringLiteral("98/9")
        << QStringList{QStringLiteral("Year \"98/9\" is not digits only")}
        << QString::fromLatin1(MonzaInfo().Name.c_str());
    // Only the comma is wrong: with a dot it would be the very example that the warning gives.
    QTest::newRow("a lap time not of the form m:ss.f")
        << QByteArray("txtRLap") << QStringLiteral("1:21,046")
        << QStringList{QStringLiteral("Race Time \"1:21,046\" is not a lap time of the form "
                                      "minutes:seconds.fraction (1:21.046)")}
        << QString::fromLatin1(MonzaInfo().Name.c_str());
}

// Saves the same edit twice, first cancelled and then confirmed. Cancel must leave the file, the
// typed text and the star in the title as they were, so that the user can correct the value.
void CommandsTest::saveThatWouldNotReadBackAsksFirst() {
    QFETCH(QByteArray, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QString, readBack);
    WindowFixture f;
    const fs::path file = f.writeTrack("Monza.dat", MonzaInfo());
    const std::string before = ReadBytes(file);
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    f.type(box.constData(), typed);

    f.click("cmdSave"); // answered Cancel
    QCOMPARE(f.sink.asked.size(), 1u);
    QCOMPARE(f.sink.asked[0].answers, (std::vector<Answer>{Answer::SaveAnyway, Answer::Cancel}));
    // The line break in front makes sure that each expected text begins a line of its own in the
    // question.
    for (const QString& line : listed)
        QVERIFY2(f.sink.asked[0].text.contains(QLatin1Char('\n') + line),
                 qPrintable(f.sink.asked[0].text));
    QVERIFY(f.sink.shown.empty());
    QCOMPARE(ReadBytes(file), before);
    QVERIFY(f.launcher.launches.empty());
    QCOMPARE(f.text(box.constData()), typed);
    QCOMPARE(f.shownTitle(), QStringLiteral("Pennarow*"));

    // Save anyway writes, and the boxes then show what the file now reads back as.
    f.sink.answers = {Answer::SaveAnyway};
    f.click("cmdSave");
    QCOMPARE(f.sink.asked.size(), 2u);
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    const ReadResult read = ReadTrackInfo(file);
    // The name is compared with a fixed text, the description and laps with a fresh read of the
    // file. This catches boxes left showing what was typed, as with the bar, where Laps has to
    // change without having been edited.
    QCOMPARE(f.text("txtName"), readBack);
    QCOMPARE(f.text("txtMisc"), QString::fromLatin1(read.info.Desc.c_str()).replace("\r\n", "\n"));
    QCOMPARE(f.text("txtLaps"), QString::fromLatin1(read.info.Laps.c_str()));
    // Still one launch after two clicks: the cancelled save started nothing.
    QCOMPARE(f.launcher.launches.size(), 1u);
    QCOMPARE(f.shownTitle(), QStringLiteral("Pennarow"));
}

// Tries both sides of the limit: one byte too many is refused outright, while an exactly full
// block may be saved after the question.
void CommandsTest::tooLongSaveChangesNothing() {
    WindowFixture f;
    const fs::path file = f.writeTrack("Monza.dat", MonzaInfo());
    const std::string before = ReadBytes(file);
    f.open();
    f.clickFile(QStringLiteral("Monza.dat"));
    // Stands for the word of an earlier save, so that the check for an empty status line below has
    // something that must be cleared.
    f.window->showStatus(QStringLiteral("Saved Monza.dat"));

    TrackInfo fits = MonzaInfo();
    fits.Desc.clear();
    // What the block has left once all other fields and the separators are in. If those took 300
    // bytes, room would be 3700, and 3701 letters would make the 4001 bytes that the message
    // names.
    const std::size_t room = kBlockSize - ComposeBlock(fits).size();
    const QString desc(static_cast<qsizetype>(room + 1), QLatin1Char('d'));
    f.control<QPlainTextEdit>("txtMisc")->setPlainText(desc);
    f.click("cmdSave");
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    QCOMPARE(f.lastMessage(), QStringLiteral("You have used  4001 byts of text, you may not use "
                                             "more then 4000 byts of text"));
    QVERIFY(f.sink.asked.empty()); // the length comes first
    QCOMPARE(ReadBytes(file), before);
    QVERIFY(f.launcher.launches.empty());
    QCOMPARE(f.text("txtMisc"), desc);
    QCOMPARE(f.sink.shown.back().cursor, Qt::WaitCursor);
    QCOMPARE(f.window->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(f.window->statusText().isEmpty()); // no word of an earlier save stays

    // One character less fills the block exactly; the fields after the description then lie
    // past the reader's reach.
    f.control<QPlainTextEdit>("txtMisc")->setPlainText(desc.left(desc.size() - 1));
    f.sink.answers = {Answer::SaveAnyway};
    f.click("cmdSave");
    // The count stays at the one message from the refused save, so this save brought no error,
    // only the question.
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.asked.size(), 1u);
    // A full block has no NUL padding left: its last byte is the bar that ends the composed text.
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

// With the real hand-off: the status line says the checker started, or why it did not.
void CommandsTest::statusLineSaysWhetherTheCheckerStarted() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    frmEdit& w = f.open(Checker::Real);
    f.clickFile(QStringLiteral("Monza.dat"));
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    QCOMPARE(w.statusText(), QStringLiteral(u"Saved Monza.dat \u2014 Check.exe started"));

    // Without the checker the save itself must still succeed; the reason goes to the status line.
    // Only the beginning is compared, as the folder follows it.
    fs::remove(f.app / "Check.exe");
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage())); // not a message box
    const QString status = w.statusText();
    QVERIFY2(status.startsWith(QStringLiteral(
                 u"Saved Monza.dat \u2014 Check.exe was not started: there is no Check.exe in")),
             qPrintable(status));
}

// Leaving removes Check2.bat but never Check.exe. The fixture counts exits instead of ending the
// process, so the same window can be used for a second Exit and then be closed.
void CommandsTest::exitRemovesTheCheckerScript() {
    WindowFixture f;
    f.open(Checker::Real);
    WriteBytes(f.app / "Check2.bat", "old script\r\n");
    WriteBytes(f.app / "Check.exe", "checker");
    f.click("cmdExit");
    QCOMPARE(f.exits, 1);
    QVERIFY(!fs::exists(f.app / "Check2.bat"));
    QVERIFY(fs::exists(f.app / "Check.exe"));
    f.click("cmdExit"); // nothing to remove: still ends, silently
    QCOMPARE(f.exits, 2);
    QVERIFY(f.sink.shown.empty());

    // Closing by the frame cleans up as Exit does.
    WriteBytes(f.app / "Check2.bat", "old script\r\n");
    f.window->close();
    // Closing the window does not go through the counted exit, so the number stays at 2 while the
    // script is still removed.
    QCOMPARE(f.exits, 2);
    QVERIFY(!fs::exists(f.app / "Check2.bat"));
    QVERIFY(fs::exists(f.app / "Check.exe"));
}

namespace {

// Runs `act` on the message box once it is up, from within the box's own modal loop.
std::unique_ptr<QTimer> OnModalBox(std::function<void(QMessageBox*)> act) {
    // A modal box blocks its caller, so the timer has to run before the box opens; the box's event
    // loop then delivers the ticks. The caller must keep the returned timer until the box has
    // closed, since destroying it ends the polling and nobody would answer the box.
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No message box is up yet; the next tick, 10 ms later, looks again.
        if (box == nullptr)
            return;
        // Stopped before `act` runs, because `act` may handle events or close the box, and a
        // further tick must not act a second time.
        timer->stop();
        act(box);
    });
    timer->start(10);
    return poll;
}

// Drops the mark of the keyboard shortcut, so that a button text such as "&Save" compares equal to
// "Save".
QString Plain(const QAbstractButton* button) {
    return button->text().remove(QLatin1Char('&'));
}

} // namespace

void CommandsTest::realMessageBoxHasCaptionIconAndText() {
    for (MessageIcon icon : {MessageIcon::Information, MessageIcon::Error}) {
        QString caption;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QString text;
        qsizetype buttons = 0;
        // The box is only looked at in here, and its values are copied out for the checks after
        // show() returns. A failing QCOMPARE inside the lambda would return from the lambda alone
        // and leave the box open, so the test would hang.
        const auto poll = OnModalBox([&](QMessageBox* box) {
            caption = box->windowTitle();
            shownIcon = box->icon();
            text = box->text();
            buttons = box->buttons().size();
            box->button(QMessageBox::Ok)->click();
        });
        MessageBoxSink sink;
        sink.show(nullptr, icon, QStringLiteral("Some text"));
        QCOMPARE(caption, QStringLiteral("Pennarow"));
        QCOMPARE(shownIcon,
                 icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information);
        QCOMPARE(text, QStringLiteral("Some text"));
        QCOMPARE(buttons, 1);
    }
}

// Esc and Enter reach a button by different ways, the escape button and the default button, so
// each question is tried with both keys.
void CommandsTest::realQuestionDefaultsToCancel_data() {
    QTest::addColumn<bool>("unsavedEdits"); // that question, or the read-back warning
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("buttons");
    const QStringList warning{QStringLiteral("Save anyway"), QStringLiteral("Cancel")};
    const QStringList edits{QStringLiteral("Save"), QStringLiteral("Discard"),
                            QStringLiteral("Cancel")};
    QTest::newRow("read-back warning, Esc") << false << int(Qt::Key_Escape) << warning;
    QTest::newRow("read-back warning, Enter") << false << int(Qt::Key_Return) << warning;
    QTest::newRow("unsaved edits, Esc") << true << int(Qt::Key_Escape) << edits;
    QTest::newRow("unsaved edits, Enter") << true << int(Qt::Key_Return) << edits;
}

void CommandsTest::realQuestionDefaultsToCancel() {
    QFETCH(bool, unsavedEdits);
    QFETCH(int, key);
    QFETCH(QStringList, buttons);
    // Must offer the same choices as the row's `buttons`: these are the answers passed in, those
    // are the captions expected for them.
    const std::vector<Answer> offered =
        unsavedEdits ? std::vector<Answer>{Answer::Save, Answer::Discard, Answer::Cancel}
                     : std::vector<Answer>{Answer::SaveAnyway, Answer::Cancel};
    QString caption;
    QStringList shown;
    QString defaultButton;
    QString escapeButton;
    const auto poll = OnModalBox([&](QMessageBox* box) {
        caption = box->windowTitle();
        for (const QAbstractButton* button : box->buttons())
            shown << Plain(button);
        defaultButton = Plain(box->defaultButton());
        escapeButton = Plain(box->escapeButton());
        // The key press is what closes the box, so the button texts have to be read before it.
        QTest::keyClick(box, static_cast<Qt::Key>(key));
    });
    MessageBoxSink sink;
    const Answer answer =
        sink.ask(nullptr, MessageIcon::Warning, QStringLiteral("Some question"), offered);
    QCOMPARE(answer, Answer::Cancel);
    QCOMPARE(caption, QStringLiteral("Pennarow"));
    // Both lists are sorted because the order of the buttons in the box is not what is tested.
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
    QCOMPARE(defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(escapeButton, QStringLiteral("Cancel"));
}

} // namespace pennarow::testing

// Stands outside the namespace because it defines main(), which also creates the QApplication that
// the widgets need. The moc file is included below it because the Q_OBJECT class is defined in a
// source file rather than a header.
QTEST_MAIN(pennarow::testing::CommandsTest)
#include "commands_test.moc"
