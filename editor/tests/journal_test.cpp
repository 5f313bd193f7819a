// SPDX-License-Identifier: GPL-3.0-or-later
// A save over a file another program changed asks first (Overwrite keeps that program's
// fields, Cancel writes nothing, Reload shows the file as it is); the window notices such a
// change while the track is shown; "Undo the last save" puts the block back and can itself be
// undone; a save that would replace key text past position 1000 warns; a half-written track
// is repaired at start; every save is journaled with at most two flushes.

#include "window_fixture.h"

#include <pennarow/batch_write.h>
#include <pennarow/journal.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

namespace pennarow::testing {

class JournalTest : public QObject {
    Q_OBJECT

private slots:
    void saveOverAFileChangedSinceItWasOpenedAsks();
    void reloadShowsTheFileAsItIsNow();
    void aChangeWhileTheTrackIsShownIsNoticed();
    void undoTheLastSavePutsTheBlockBackAndCanBeUndone();
    void ctrlZIsTheBoxesWhileTheyHoldEdits();
    void keyTextPastCharacter1000IsWarnedAbout();
    void aHalfWrittenTrackIsRepairedAtStart();
    void aJournalThatCannotBeWrittenAsksBeforeSaving();
};

namespace {

// What another program (pennarow-cli set, say) writes meanwhile.
void OtherWriter(const fs::path& file, const std::function<void(TrackInfo&)>& change) {
    TrackInfo info = ReadTrackInfo(file).info;
    change(info);
    QCOMPARE(WriteTrackInfo(file, info).outcome, WriteOutcome::Written);
}

std::string Block(const TrackInfo& info) {
    std::string block = ComposeBlock(info);
    block.resize(kBlockSize, '\0');
    return block;
}

void Activate(QWidget& window) {
    QEvent activate(QEvent::ActivationChange);
    window.activateWindow();
    QApplication::sendEvent(&window, &activate);
    QTest::qWait(20);
}

std::vector<JournalEntry> Entries() {
    Journal::OpenResult opened = Journal::Open(DefaultJournalFolder());
    std::vector<JournalEntry> entries;
    opened.journal.Read(entries);
    return entries;
}

} // namespace

void JournalTest::saveOverAFileChangedSinceItWasOpenedAsks() {
    WindowFixture f;
    const fs::path file = f.writeTrack("g.dat", MonzaInfo());
    f.open();
    f.clickFile(QStringLiteral("g.dat"));
    OtherWriter(file, [](TrackInfo& info) {
        info.Year = "2024";
        info.Author = "CLI author";
    });
    const std::string changed = ReadBytes(file);
    f.type("txtName", QStringLiteral("New name"));

    // Cancel, the default: nothing is written.
    f.click("cmdSave");
    QCOMPARE(f.sink.asked.size(), std::size_t(1));
    QVERIFY(f.sink.asked[0].text.contains(
        QStringLiteral("was changed by another program since it was opened")));
    QCOMPARE(f.sink.asked[0].answers,
             (std::vector<Answer>{Answer::Reload, Answer::Overwrite, Answer::Cancel}));
    QCOMPARE(ReadBytes(file), changed);
    QVERIFY(f.launcher.launches.empty());

    // Overwrite: the edited Name over the new block; Year and Author stay the other writer's.
    f.sink.answers = {Answer::Overwrite};
    f.click("cmdSave");
    TrackInfo expected = MonzaInfo();
    expected.Name = "New name";
    expected.Year = "2024";
    expected.Author = "CLI author";
    QCOMPARE(ReadTrackInfo(file).info, expected);
    QCOMPARE(f.text("txtYear"), QStringLiteral("2024"));
    QCOMPARE(f.text("lblAuthor"), QStringLiteral("CLI author"));
    QCOMPARE(f.launcher.launches.size(), std::size_t(1));
    QVERIFY(!f.window->isWindowModified());

    // The next save compares with what this one wrote: no question.
    f.type("txtCountry", QStringLiteral("Spain"));
    f.sink.asked.clear();
    f.click("cmdSave");
    QVERIFY(f.sink.asked.empty());
    QCOMPARE(ReadTrackInfo(file).info.Country, std::string("Spain"));

    // One journal entry per save, and undo of the last one gives the overwritten block back.
    const std::vector<JournalEntry> entries = Entries();
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(entries[0].command, std::string("Save"));
    QCOMPARE(entries[0].tracks.at(0).oldBytes, changed.substr(0, kBlockSize));
}

void JournalTest::reloadShowsTheFileAsItIsNow() {
    WindowFixture f;
    const fs::path file = f.writeTrack("g.dat", MonzaInfo());
    f.open();
    f.clickFile(QStringLiteral("g.dat"));
    OtherWriter(file, [](TrackInfo& info) { info.Year = "2024"; });
    const std::string changed = ReadBytes(file);
    f.type("txtName", QStringLiteral("New name"));

    // Reload asks again before it drops the edits; Cancel there keeps them.
    f.sink.answers = {Answer::Reload, Answer::Cancel};
    f.click("cmdSave");
    QCOMPARE(f.sink.asked.size(), std::size_t(2));
    QCOMPARE(f.text("txtName"), QStringLiteral("New name"));
    f.sink.answers = {Answer::Reload, Answer::Reload};
    f.click("cmdSave");
    QCOMPARE(f.text("txtYear"), QStringLiteral("2024"));
    QCOMPARE(f.text("txtName"), QString::fromLatin1(MonzaInfo().Name.c_str()));
    QVERIFY(!f.window->isWindowModified());
    QCOMPARE(ReadBytes(file), changed);
}

void JournalTest::aChangeWhileTheTrackIsShownIsNoticed() {
    WindowFixture f;
    const fs::path file = f.writeTrack("g.dat", MonzaInfo());
    frmEdit& w = f.open();
    f.clickFile(QStringLiteral("g.dat"));

    // Without edits the boxes follow the file, and the status line says why.
    OtherWriter(file, [](TrackInfo& info) { info.Year = "2024"; });
    Activate(w);
    QCOMPARE(f.text("txtYear"), QStringLiteral("2024"));
    QVERIFY(w.statusText().contains(QStringLiteral("was changed by another program")));
    QVERIFY(f.sink.asked.empty());

    // With edits it asks, once for each change; Cancel keeps the edits.
    f.type("txtName", QStringLiteral("Mine"));
    OtherWriter(file, [](TrackInfo& info) { info.Year = "2025"; });
    Activate(w);
    Activate(w);
    QCOMPARE(f.sink.asked.size(), std::size_t(1));
    QCOMPARE(f.sink.asked[0].answers, (std::vector<Answer>{Answer::Reload, Answer::Cancel}));
    QCOMPARE(f.text("txtName"), QStringLiteral("Mine"));
    QCOMPARE(f.text("txtYear"), QStringLiteral("2024"));
    QVERIFY(w.isWindowModified());

#ifndef _WIN32
    // The file watcher notices too, without the window being activated again (not on
    // Windows, where a watch would keep the folder from being removed).
    f.sink.answers = {Answer::Reload};
    OtherWriter(file, [](TrackInfo& info) { info.Year = "2026"; });
    QTRY_COMPARE_WITH_TIMEOUT(f.text("txtYear"), QStringLiteral("2026"), 5000);
    QVERIFY(!w.isWindowModified());
#endif
}

void JournalTest::undoTheLastSavePutsTheBlockBackAndCanBeUndone() {
    WindowFixture f;
    const fs::path file = f.writeTrack("g.dat", MonzaInfo());
    const std::string original = ReadBytes(file);
    frmEdit& w = f.open();
    f.clickFile(QStringLiteral("g.dat"));
    QAction* undo = w.findChild<QAction*>(QStringLiteral("actUndoSave"));
    QVERIFY(undo != nullptr);
    QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));

    undo->trigger();
    QCOMPARE(f.sink.shown.size(), std::size_t(1));
    QVERIFY(f.lastMessage().contains(QStringLiteral("There is no save")));

    f.type("txtName", QStringLiteral("Saved name"));
    f.click("cmdSave");
    const std::string saved = ReadBytes(file);

    // The confirmation names the file; Cancel changes nothing.
    undo->trigger();
    QCOMPARE(f.sink.asked.size(), std::size_t(1));
    QVERIFY(f.sink.asked[0].text.contains(QStringLiteral("Undo the last save")));
    QVERIFY(f.sink.asked[0].text.contains(DisplayName(file)));
    QCOMPARE(f.sink.asked[0].answers, (std::vector<Answer>{Answer::Undo, Answer::Cancel}));
    QCOMPARE(ReadBytes(file), saved);

    f.sink.answers = {Answer::Undo};
    undo->trigger();
    QCOMPARE(ReadBytes(file), original);
    QCOMPARE(f.text("txtName"), QString::fromLatin1(MonzaInfo().Name.c_str()));
    // Undoing the undo brings the save back.
    f.sink.answers = {Answer::Undo};
    undo->trigger();
    QCOMPARE(ReadBytes(file), saved);

    // A file changed since is left alone.
    OtherWriter(file, [](TrackInfo& info) { info.Year = "2025"; });
    Activate(w);
    f.sink.answers = {Answer::Undo};
    undo->trigger();
    QVERIFY2(f.lastMessage().contains(QStringLiteral("Nothing was undone")),
             qPrintable(f.lastMessage()));
    QCOMPARE(ReadTrackInfo(file).info.Year, std::string("2025"));
}

void JournalTest::ctrlZIsTheBoxesWhileTheyHoldEdits() {
    WindowFixture f;
    f.writeTrack("g.dat", MonzaInfo());
    frmEdit& w = f.open();
    f.clickFile(QStringLiteral("g.dat"));
    auto* name = f.control<QLineEdit>("txtName");
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());

    // Typing, then Ctrl+Z: the box takes back its typing and nothing is asked.
    QTest::keyClicks(name, QStringLiteral("xy"));
    QVERIFY(w.isWindowModified());
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(f.sink.asked.empty() && f.sink.shown.empty());

    // With no edits, Ctrl+Z in a box is "Undo the last save".
    f.window->findChild<QLineEdit*>(QStringLiteral("txtName"))
        ->setText(QString::fromLatin1(MonzaInfo().Name.c_str()));
    QVERIFY(!w.isWindowModified());
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.sink.shown.size(), std::size_t(1));
    QVERIFY(f.lastMessage().contains(QStringLiteral("There is no save")));
}

void JournalTest::keyTextPastCharacter1000IsWarnedAbout() {
    WindowFixture f;
    TrackInfo info = MonzaInfo();
    info.Desc = std::string(950, 'd');
    const fs::path file = f.tracks / "long.dat";
    WriteBytes(file, Block(info) + std::string(100, 'r'));
    const std::string before = ReadBytes(file);
    f.open();
    f.clickFile(QStringLiteral("long.dat"));
    f.type("txtName", QStringLiteral("Short"));
    f.click("cmdSave");
    QCOMPARE(f.sink.asked.size(), std::size_t(1));
    QVERIFY2(f.sink.asked[0].text.startsWith(QStringLiteral(
                 "Laps, Slot, Tyre ware, Track Length, Race Time and Qual Time lie past "
                 "character 1000 in the file and cannot be read; saving replaces them.")),
             qPrintable(f.sink.asked[0].text));
    QCOMPARE(f.sink.asked[0].answers, (std::vector<Answer>{Answer::SaveAnyway, Answer::Cancel}));
    QCOMPARE(ReadBytes(file), before);
}

void JournalTest::aHalfWrittenTrackIsRepairedAtStart() {
    WindowFixture f;
    const fs::path file = f.writeTrack("g.dat", MonzaInfo());
    const std::string original = ReadBytes(file);
    {
        // A save journaled, half-written, and its process gone.
        Journal::OpenResult opened = Journal::Open(DefaultJournalFolder());
        QVERIFY(!opened.error);
        TrackInfo next = MonzaInfo();
        next.Desc = std::string(600, 'n');
        JournalEntry entry;
        entry.command = "Save";
        JournalTrack track;
        track.file = file;
        track.identity.length = original.size();
        track.oldBytes = original.substr(0, kBlockSize);
        track.newBytes = Block(next);
        entry.tracks.push_back(track);
        QVERIFY(!opened.journal.Begin(entry));
        std::string torn = original;
        torn.replace(0, 500, track.newBytes.substr(0, 500));
        WriteBytes(file, torn);
    }
    frmEdit& w = f.open();
    w.recoverTornWrites();
    QCOMPARE(ReadBytes(file), original);
    QCOMPARE(f.sink.shown.size(), std::size_t(1));
    QVERIFY(f.lastMessage().contains(QStringLiteral("half-written")));
    QVERIFY(f.lastMessage().contains(DisplayName(file)));
    w.recoverTornWrites();
    QCOMPARE(f.sink.shown.size(), std::size_t(1));
}

void JournalTest::aJournalThatCannotBeWrittenAsksBeforeSaving() {
    WindowFixture f;
    const fs::path file = f.writeTrack("g.dat", MonzaInfo());
    const std::string original = ReadBytes(file);
    f.open();
    f.clickFile(QStringLiteral("g.dat"));
    WriteBytes(f.tracks / "not-a-folder", "x");
    const QByteArray blocked = QFile::encodeName(
        QString::fromStdU16String((f.tracks / "not-a-folder" / "state").u16string()));
    qputenv("XDG_STATE_HOME", blocked);
    qputenv("LOCALAPPDATA", blocked);
    f.type("txtName", QStringLiteral("New"));

    f.click("cmdSave");
    QCOMPARE(f.sink.asked.size(), std::size_t(1));
    QVERIFY(f.sink.asked[0].text.contains(QStringLiteral("cannot be written")));
    QCOMPARE(f.sink.asked[0].answers, (std::vector<Answer>{Answer::SaveAnyway, Answer::Cancel}));
    QCOMPARE(ReadBytes(file), original);
    QVERIFY(f.launcher.launches.empty());

    f.sink.answers = {Answer::SaveAnyway};
    f.click("cmdSave");
    QCOMPARE(ReadTrackInfo(file).info.Name, std::string("New"));
}

} // namespace pennarow::testing

QTEST_MAIN(pennarow::testing::JournalTest)
#include "journal_test.moc"
