// SPDX-License-Identifier: GPL-3.0-or-later
// The window on hostile folders: a huge folder, names no one would type, .dat entries that are
// not track files, files that change under the window, and a folder removed while it is shown.
// The window must neither hang nor crash, must say what went wrong, and must write nothing.

#include "window_fixture.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pennarow::testing {

namespace {

// Root passes every permission check; acting as nobody for a moment makes the bits count.
class Nobody {
public:
    // Changes the effective user only when the process runs as root. For an ordinary user the
    // permission bits count already, active_ stays false and the destructor has nothing to undo.
    Nobody() : active_(::geteuid() == 0 && ::seteuid(65534) == 0) {}
    // A copy would switch back to root when it ends, while the first object still relies on being
    // nobody.
    Nobody(const Nobody&) = delete;
    Nobody& operator=(const Nobody&) = delete;
    ~Nobody() {
        // If root cannot be regained, the remaining tests would run with the wrong rights, so the
        // program stops at once.
        if (active_ && ::seteuid(0) != 0)
            std::abort();
    }

private:
    bool active_;
};

// Gives each file a track name of its own, so the name box tells which file was really read.
TrackInfo Named(const std::string& name) {
    TrackInfo info = MonzaInfo();
    info.Name = name;
    return info;
}

// Every file under the folder with its bytes, links and special files by their kind alone.
std::map<fs::path, std::string> Snapshot(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // symlink_status() looks at the link and does not follow it. Reading through a link to
        // /dev/zero would never end, and opening a FIFO would wait for a writer. A file without
        // the owner's read bit is noted by its type too, so the snapshot also works for an
        // ordinary user.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_regular_file(status) &&
            (status.permissions() & fs::perms::owner_read) != fs::perms::none)
            files[entry.path()] = ReadBytes(entry.path());
        else
            files[entry.path()] = "type " + std::to_string(static_cast<int>(status.type()));
    }
    return files;
}

} // namespace

// The tests share one pattern: bring the folder into a bad state, act through the window, then
// count the messages in the sink and compare the files with what was there before. A message too
// many is as much a failure as a missing one.
class HostileTest : public QObject {
    Q_OBJECT

private slots:
    void folderOfTwentyThousandFiles();
    void namesWithBlanksQuotesShellCharactersNewlinesAndNonUtf8Bytes();
    void datEntriesThatAreNotTrackFiles();
    void fileChangedIntoSomethingElseBetweenClickAndSave_data();
    void fileChangedIntoSomethingElseBetweenClickAndSave();
    void folderRemovedWhileShown();
};

void HostileTest::folderOfTwentyThousandFiles() {
    WindowFixture f;
    constexpr int kFiles = 20000;
    // The number is padded to five digits, so the order by name equals the order by number, and
    // the first and last entries of the list are known.
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "t%05d.dat", i);
        // Empty files, but for one track in the middle.
        const int fd = ::open((f.tracks / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    // Overwrites one of the empty files just made, so the list still counts 20000.
    const fs::path track = f.writeTrack("t12345.dat", MonzaInfo());
    frmEdit& w = f.open();
    QCOMPARE(f.fileList().size(), kFiles);
    QCOMPARE(f.fileList().front(), QStringLiteral("t00000.dat"));
    QCOMPARE(f.fileList().back(), QStringLiteral("t19999.dat"));

    QVERIFY(w.selectTrackFile("t12345.dat"));
    QVERIFY(f.sink.shown.empty());
    QCOMPARE(ReadTrackInfo(track).info.Name, MonzaInfo().Name);
    QCOMPARE(f.text("txtCountry"), QStringLiteral("Italy"));
    const std::string before = ReadBytes(track);
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    // Nothing was edited, so saving must give back the very same bytes.
    QCOMPARE(ReadBytes(track), before);

    // An empty file is not a track: said so, and nothing is saved into it.
    QVERIFY(w.selectTrackFile("t00007.dat"));
    // selectTrackFile() returns true although the file is no track. The failure shows only as a
    // message, and the save after it adds a second one instead of writing.
    QCOMPARE(f.sink.shown.size(), 1u);
    f.click("cmdSave");
    QCOMPARE(f.sink.shown.size(), 2u);
    QCOMPARE(fs::file_size(f.tracks / "t00007.dat"), 0u);
}

void HostileTest::namesWithBlanksQuotesShellCharactersNewlinesAndNonUtf8Bytes() {
    // Each name is a trap for some step on the way: quotes, substitutions and semicolons for a
    // shell, a leading dash for option parsing, line breaks and tabs for anything that reads by
    // line or word, and bytes that are not UTF-8 for the conversion to QString and back. If a
    // shell ran one of the touch commands, a file named pwned would appear.
    const std::vector<std::string> names = {
        "with blanks .dat",
        " leading blank.dat",
        "it's \"quoted\".dat",
        "$(touch pwned) `touch pwned`; touch pwned.dat",
        "& | < > ^ % ! * ? [a].dat",
        "-n.dat",
        "new\nline.dat",
        "tab\tand\rreturn.dat",
        "not utf-8 \xff\xfe\xe9.dat",
        "\\back\\slash\\.dat",
    };
    WindowFixture f;
    for (std::size_t i = 0; i < names.size(); ++i)
        f.writeTrack(names[i], Named("track " + std::to_string(i)));
    // The real checker: none of the names may make its script run anything.
    frmEdit& w = f.open(Checker::Real);
    QCOMPARE(f.fileList().size(), static_cast<qsizetype>(names.size()));

    for (std::size_t i = 0; i < names.size(); ++i) {
        // Messages give the index, since some of these names cannot be printed in one readable
        // line.
        const QString what = QString::number(static_cast<int>(i));
        QVERIFY2(w.selectTrackFile(names[i]), qPrintable(what));
        QVERIFY2(f.sink.shown.empty(), qPrintable(what + f.lastMessage()));
        // The number in the track name shows that the right file was opened, not merely one that
        // looks alike once displayed.
        QCOMPARE(f.text("txtName"), QStringLiteral("track ") + what);
        QVERIFY(!f.text("txtPath").isEmpty());

        const std::map<fs::path, std::string> before = Snapshot(f.tracks);
        f.control<QLineEdit>("txtCountry")->setText(QStringLiteral("saved"));
        f.click("cmdSave");
        QVERIFY2(f.sink.shown.empty(), qPrintable(what + f.lastMessage()));
        TrackInfo expected = Named("track " + std::to_string(i));
        expected.Country = "saved";
        QCOMPARE(ReadTrackInfo(f.tracks / names[i]).info, expected);
        // Only that file changed, and nothing new appeared beside it.
        std::map<fs::path, std::string> after = Snapshot(f.tracks);
        // Puts the saved file's old bytes back into the new snapshot. The two are then equal only
        // if no other file was changed, added or removed.
        after[f.tracks / names[i]] = before.at(f.tracks / names[i]);
        QVERIFY2(after == before, qPrintable(what));
    }
    QVERIFY(!fs::exists(f.tracks / "pwned"));
    QVERIFY(!fs::exists(f.app / "pwned"));
}

void HostileTest::datEntriesThatAreNotTrackFiles() {
    WindowFixture f;
    fs::permissions(f.tracks.parent_path(), fs::perms::all); // nobody may reach the tracks
    const fs::path good = f.writeTrack("good.dat", MonzaInfo());
    QCOMPARE(::mkfifo((f.tracks / "fifo.dat").c_str(), 0644), 0);
    fs::create_directory(f.tracks / "folder.dat");
    fs::create_symlink("/dev/zero", f.tracks / "zero.dat");
    fs::create_symlink(f.tracks / "nowhere", f.tracks / "dangling.dat");
    const fs::path unreadable = f.writeTrack("unreadable.dat", Named("hidden"));
    fs::permissions(unreadable, fs::perms::none);

    frmEdit& w = f.open();
    // Only regular files are offered; the folder is one to open, not a track.
    QCOMPARE(f.fileList(),
             (QStringList{QStringLiteral("good.dat"), QStringLiteral("unreadable.dat")}));
    const std::map<fs::path, std::string> before = Snapshot(f.tracks);

    QVERIFY(w.selectTrackFile("good.dat"));
    QVERIFY(f.sink.shown.empty());
    {
        // Only the selection runs as nobody. The block ends before the checks, so they have the
        // test's own rights again.
        Nobody nobody;
        QVERIFY(w.selectTrackFile("unreadable.dat"));
    }
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    QVERIFY2(f.lastMessage().contains(QLatin1String("unreadable.dat")),
             qPrintable(f.lastMessage()));
    // After the failed read no track is open: the path is empty, though the fields still show the
    // values of good.dat. Save must therefore answer with a message and not write them anywhere.
    QCOMPARE(f.text("txtPath"), QString());
    QCOMPARE(f.text("txtName"), QString::fromLatin1(MonzaInfo().Name.c_str())); // kept
    f.click("cmdSave");
    QCOMPARE(f.sink.shown.size(), 2u);

    // Listed as files, then turned into what the list would not have shown.
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> turns = {
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const auto& [what, turn] : turns) {
        const fs::path file = f.writeTrack("turned.dat", MonzaInfo());
        // The list is read while the file is still a regular one. Turned into something else
        // before that, it would not be listed and could not be selected.
        QVERIFY(w.setFileListFolder(f.tracks));
        fs::remove(file);
        turn(file);
        // Starts the count afresh for each case: one message for the selection, a second for the
        // save.
        f.sink.shown.clear();
        QVERIFY2(w.selectTrackFile("turned.dat"), what);
        QVERIFY2(f.sink.shown.size() == 1, what);
        QVERIFY2(f.sink.shown.back().icon == MessageIcon::Error, what);
        QCOMPARE(f.text("txtPath"), QString());
        f.click("cmdSave");
        QVERIFY2(f.sink.shown.size() == 2, what);
        // For a link this removes the link and not what it points to, and for a folder the folder
        // itself. The snapshot after the loop can then equal the first one.
        fs::remove_all(file);
    }
    QVERIFY(Snapshot(f.tracks) == before);
    QVERIFY(f.launcher.launches.empty());
}

namespace {

// One way a file can change after it was selected. The text names the test row, the function gets
// the file's path, and asNobody is set where the change works through permission bits, which root
// would pass.
struct Change {
    const char* what;
    std::function<void(const fs::path&)> change;
    bool asNobody = false;
};

// Both the data slot and the test index this list, so it is built once and its order stays the
// same for the whole run.
const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"replaced by a FIFO",
         [](const fs::path& p) {
             // The old file has to go first, because mkfifo() fails on a name that exists.
             fs::remove(p);
             ::mkfifo(p.c_str(), 0644);
         }},
        {"replaced by a folder",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         }},
        {"replaced by a link to /dev/zero",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink("/dev/zero", p);
         }},
        {"made read-only",
         [](const fs::path& p) {
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read |
                                    fs::perms::others_read);
         },
         true},
    };
    return changes;
}

} // namespace

void HostileTest::fileChangedIntoSomethingElseBetweenClickAndSave_data() {
    // The column holds only an index into Changes(), so the functions themselves need not pass
    // through Qt Test's data table.
    QTest::addColumn<int>("row");
    for (int row = 0; row < static_cast<int>(Changes().size()); ++row)
        QTest::newRow(Changes()[static_cast<std::size_t>(row)].what) << row;
}

void HostileTest::fileChangedIntoSomethingElseBetweenClickAndSave() {
    QFETCH(int, row);
    const Change& c = Changes()[static_cast<std::size_t>(row)];
    WindowFixture f;
    fs::permissions(f.tracks.parent_path(), fs::perms::all);
    const fs::path file = f.writeTrack("Monza.dat", MonzaInfo());
    frmEdit& w = f.open();
    QVERIFY(w.selectTrackFile("Monza.dat"));
    c.change(file);
    // Taken after the change and before the save, so any difference found later is the save's
    // doing.
    const std::map<fs::path, std::string> before = Snapshot(f.tracks);
    f.control<QLineEdit>("txtName")->setText(QStringLiteral("changed"));
    {
        // The optional makes the switch of user depend on the row. It ends with the block, so the
        // snapshot below is read with the test's own rights.
        std::optional<Nobody> nobody;
        if (c.asNobody)
            nobody.emplace();
        f.click("cmdSave");
    }
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    QVERIFY2(f.lastMessage().contains(QLatin1String("Monza.dat")), qPrintable(f.lastMessage()));
    QVERIFY(Snapshot(f.tracks) == before);
    QVERIFY(f.launcher.launches.empty());
    // A save that fails must not leave a busy cursor behind.
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void HostileTest::folderRemovedWhileShown() {
    WindowFixture f;
    const fs::path sub = f.tracks / "season";
    fs::create_directory(sub);
    WriteBytes(sub / "Monza.dat", TrackBytes(MonzaInfo()));
    WriteBytes(sub / "Spa.dat", TrackBytes(MonzaInfo()));
    frmEdit& w = f.open();
    QVERIFY(w.setDirPath(sub));
    QVERIFY(w.selectTrackFile("Monza.dat"));
    QVERIFY(f.sink.shown.empty());

    fs::remove_all(sub);
    f.click("cmdSave");
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    // Spa.dat is still in the list, which was read before the folder went, so it can be selected
    // and the failure comes as a message. setDirPath() below reports the missing folder with false
    // as well as with a message.
    QVERIFY(w.selectTrackFile("Spa.dat"));
    QCOMPARE(f.sink.shown.size(), 2u);
    QCOMPARE(f.text("txtPath"), QString());
    QVERIFY(!w.setDirPath(sub));
    QCOMPARE(f.sink.shown.size(), 3u);
    QVERIFY2(f.lastMessage().contains(QLatin1String("season")), qPrintable(f.lastMessage()));
    // Neither the save nor the attempts to open may have created the folder again.
    QVERIFY(!fs::exists(sub));
    QVERIFY(f.launcher.launches.empty());

    // Still usable: another folder opens and its tracks read.
    f.writeTrack("Imola.dat", Named("Imola"));
    QVERIFY(w.setDirPath(f.tracks));
    QVERIFY(w.selectTrackFile("Imola.dat"));
    QCOMPARE(f.text("txtName"), QStringLiteral("Imola"));
}

} // namespace pennarow::testing

QTEST_MAIN(pennarow::testing::HostileTest)
#include "hostile_test.moc"
