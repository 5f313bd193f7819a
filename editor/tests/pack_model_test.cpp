// SPDX-License-Identifier: GPL-3.0-or-later
// The pack window's model on its own: sorting, the filter, filling, pasting, undo and revert.

#include "pack_model.h"

#include "sample_track.h"

#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <vector>

namespace pennarow {

namespace {

// The columns are asked from the model, so most checks hold if the fields change places.
constexpr int kName = PackModel::FieldColumn(Field::Name);
constexpr int kAuthor = PackModel::FieldColumn(Field::Author);
constexpr int kLaps = PackModel::FieldColumn(Field::Laps);
// Despite its name this is the LapRecord column, the one whose values sort as lap times.
constexpr int kRace = PackModel::FieldColumn(Field::LapRecord);

// Fields not passed in come from the shared sample, so the readable tracks all start with the same
// Author, Ann.
PackTrack Track(const char* file, const char* name, const char* laps, const char* lap) {
    TrackInfo info = testing::Sample();
    info.Name = name;
    info.Laps = laps;
    info.LapRecord = lap;
    PackTrack track;
    track.file = file;
    track.outcome = ReadOutcome::Supported;
    track.fields = PackedFields(info);
    return track;
}

// A file that could not be read: it has no fields set, only the reason, which the model shows in
// the name column.
PackTrack Damaged(const char* file) {
    PackTrack track;
    track.file = file;
    track.outcome = ReadOutcome::NotSupported;
    track.reason = "holds no info block";
    return track;
}

// a.dat .. f.dat, with a damaged file in the middle.
void Fill(PackModel& model) {
    // Until a test sorts or filters, row 0 is a.dat and row 5 is f.dat; the tests below address
    // rows by these numbers. The values include a padded number, a word for a number and a
    // placeholder lap time to exercise the sort keys.
    std::vector<PackTrack> tracks;
    tracks.push_back(Track("a.dat", "Oval", "12", "1:21.046"));
    tracks.push_back(Track("b.dat", "monza", "9", "59.9"));
    tracks.push_back(Damaged("c.dat"));
    tracks.push_back(Track("d.dat", "Imola", "100", "1:02:03.4"));
    tracks.push_back(Track("e.dat", "Spa", "abc", "None yet"));
    tracks.push_back(Track("f.dat", "Brno", " 7", "2:01.5"));
    model.append(std::move(tracks));
}

// Reads the display text of the rows now shown, from top to bottom, so the result reflects the
// current sort and filter.
QStringList Column(const PackModel& model, int column) {
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, column).data().toString();
    return values;
}

QStringList Files(const PackModel& model) {
    return Column(model, PackModel::kFileColumn);
}

} // namespace

class PackModelTest : public QObject {
    Q_OBJECT

private slots:
    void columnsComeFromTheFieldTable() {
        PackModel model;
        Fill(model);
        QCOMPARE(model.columnCount(), 13);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("File"));
        QCOMPARE(model.headerData(kName, Qt::Horizontal).toString(), QStringLiteral("Track Name"));
        // The header shows the label while its tooltip holds the field's key, which is also what
        // the filter accepts before a colon.
        QCOMPARE(model.headerData(kName, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Name"));
        QCOMPARE(model.headerData(PackModel::FieldColumn(Field::LengthMeters), Qt::Horizontal,
                                  Qt::ToolTipRole)
                     .toString(),
                 QStringLiteral("LengthMeters"));
        // The damaged file keeps its row, greyed, with its reason and nothing to edit.
        QCOMPARE(model.rowCount(), 6);
        const QModelIndex damaged = model.index(2, kName);
        QCOMPARE(damaged.data().toString(), QStringLiteral("holds no info block"));
        QVERIFY(!(model.flags(damaged) & Qt::ItemIsEditable));
        // Checks only that some colour is set, not which one.
        QVERIFY(damaged.data(Qt::ForegroundRole).isValid());
        QVERIFY(model.flags(model.index(0, kAuthor)) & Qt::ItemIsEditable);
        // The file name is read-only even on a track whose fields can be edited.
        QVERIFY(!(model.flags(model.index(0, PackModel::kFileColumn)) & Qt::ItemIsEditable));
    }

    void sortKeys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lap");
        // A negative number can stand for "no key" because no row expects a negative key.
        QTest::addColumn<double>("expected"); // -1: no number
        QTest::newRow("whole") << "53" << false << 53.0;
        QTest::newRow("spaces") << " 7 " << false << 7.0;
        QTest::newRow("decimal") << "3.5" << false << 3.5;
        QTest::newRow("letters") << "12a" << false << -1.0;
        QTest::newRow("empty") << "" << false << -1.0;
        QTest::newRow("two points") << "1.2.3" << false << -1.0;
        // One minute and 21.046 seconds: 60 + 21.046 = 81.046.
        QTest::newRow("minutes") << "1:21.046" << true << 81.046;
        QTest::newRow("seconds") << "59.9" << true << 59.9;
        // 1 * 3600 + 2 * 60 + 3.4 = 3723.4.
        QTest::newRow("hours") << "1:02:03.4" << true << 3723.4;
        QTest::newRow("placeholder") << "None Entered" << true << -1.0;
        // Only the last part, the seconds, may have a fraction.
        QTest::newRow("fraction in minutes") << "1.5:02" << true << -1.0;
        QTest::newRow("too many parts") << "1:2:3:4" << true << -1.0;
        QTest::newRow("empty minutes") << ":30" << true << -1.0;
    }
    void sortKeys() {
        QFETCH(QString, text);
        QFETCH(bool, lap);
        QFETCH(double, expected);
        const std::string bytes = text.toStdString();
        const std::optional<double> key = lap ? PackLapTime(bytes) : PackNumber(bytes);
        if (expected < 0) {
            QVERIFY(!key);
        } else {
            QVERIFY(key);
            // Sums of decimal fractions are not exact in a double, so the keys are compared with a
            // tolerance.
            QVERIFY(qAbs(*key - expected) < 1e-9);
        }
    }

    void sortsNumbersAsNumbersAndLapTimesAsTimes() {
        PackModel model;
        Fill(model);
        // The keys are f 7, b 9, a 12 and d 100, while e holds "abc". Sorted as text, 100 would
        // come before 12.
        model.sort(kLaps, Qt::AscendingOrder);
        // Numbers first, by value; then what is not a number; the damaged file last.
        QCOMPARE(Files(model), QStringList({"f.dat", "b.dat", "a.dat", "d.dat", "e.dat", "c.dat"}));
        // Not simply the ascending list reversed: "abc" moves to the front, but the damaged file
        // stays at the end.
        model.sort(kLaps, Qt::DescendingOrder);
        QCOMPARE(Files(model), QStringList({"e.dat", "d.dat", "a.dat", "b.dat", "f.dat", "c.dat"}));
        // In seconds the keys are b 59.9, a 81.046, f 121.5 and d 3723.4; "None yet" has no key
        // and follows them.
        model.sort(kRace, Qt::AscendingOrder);
        QCOMPARE(Files(model), QStringList({"b.dat", "a.dat", "f.dat", "d.dat", "e.dat", "c.dat"}));
        // Text, letter case aside.
        model.sort(kName, Qt::AscendingOrder);
        // The sixth row is the damaged file, which shows its reason in this column, so it is left
        // out.
        QCOMPARE(Column(model, kName).mid(0, 5),
                 QStringList({"Brno", "Imola", "monza", "Oval", "Spa"}));
        // An edited value sorts as it is shown.
        QVERIFY(model.setData(model.index(0, kLaps), QStringLiteral("200")));
        // After the sort by name row 0 was f.dat (Brno). Its 200 now places it behind d.dat with
        // 100, where its old value 7 would have put it first.
        model.sort(kLaps, Qt::AscendingOrder);
        QCOMPARE(Files(model), QStringList({"b.dat", "a.dat", "d.dat", "f.dat", "e.dat", "c.dat"}));
    }

    void filterSyntax_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none") << "" << QStringList({"a", "b", "c", "d", "e", "f"});
        QTest::newRow("any column, letter case aside") << "MONZA" << QStringList({"b"});
        // What stands before the colon is no field key, so the whole text is searched for and
        // found in 1:21.046.
        QTest::newRow("a lap time is not a key") << "1:2" << QStringList({"a"});
        // Matches part of the value: 12 and 100 both contain a 1.
        QTest::newRow("one field") << "laps:1" << QStringList({"a", "d"});
        QTest::newRow("key letter case") << "LAPRECORD:59" << QStringList({"b"});
        QTest::newRow("the file") << "File:e." << QStringList({"e"});
        QTest::newRow("reason of a damaged file") << "info block" << QStringList({"c"});
        // With no such key the colon is ordinary text, and no track contains "Tyres:1".
        QTest::newRow("unknown key searches everywhere") << "Tyres:1" << QStringList();
    }
    void filterSyntax() {
        QFETCH(QString, filter);
        QFETCH(QStringList, files);
        PackModel model;
        Fill(model);
        model.setFilter(filter);
        QStringList shown;
        // Cuts off ".dat", so the table can name files by their letter.
        for (const QString& file : Files(model))
            shown << file.chopped(4);
        QCOMPARE(shown, files);
        // The filter hides rows but leaves the tracks in the model.
        QCOMPARE(model.trackCount(), std::size_t(6));
    }

    void fillUndoRedoAndRevert() {
        PackModel model;
        Fill(model);
        // Created after the tracks are loaded, so it counts only what the edits below emit.
        QSignalSpy edited(&model, &PackModel::editedChanged);
        // Every selected row, the damaged one passed over; a row already holding the value
        // counts as unedited.
        QVERIFY(model.fill(kAuthor, {0, 1, 2, 3, 0}, QStringLiteral("Zed")));
        // e.dat already has Ann, so nothing changes: the call returns false and adds no undo step.
        QVERIFY(model.fill(kAuthor, {4}, QStringLiteral("Ann")) == false);
        // Rows 0, 1 and 3; the repeated 0 is counted once and the damaged row 2 not at all.
        QCOMPARE(model.editedTrackCount(), std::size_t(3));
        QCOMPARE(Column(model, kAuthor), QStringList({"Zed", "Zed", "", "Zed", "Ann", "Ann"}));
        QVERIFY(model.isEdited(model.index(0, kAuthor)));
        QVERIFY(!model.isEdited(model.index(0, kName)));
        QVERIFY(model.index(0, kAuthor).data(Qt::FontRole).value<QFont>().bold());
        // One signal for the whole fill, not one for each row, and none for the fill that changed
        // nothing.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(model.changes(0).size(), std::size_t(1));
        QCOMPARE(model.changes(0).front().value, std::string("Zed"));

        QVERIFY(model.setData(model.index(0, kName), QStringLiteral("New")));
        // One step for the fill and one for the typed name.
        QCOMPARE(model.undoStack()->count(), 2);
        model.undoStack()->undo();
        QCOMPARE(model.index(0, kName).data().toString(), QStringLiteral("Oval"));
        model.undoStack()->undo();
        QVERIFY(!model.edited());
        QCOMPARE(Column(model, kAuthor), QStringList({"Ann", "Ann", "", "Ann", "Ann", "Ann"}));
        model.undoStack()->redo();
        QCOMPARE(model.editedTrackCount(), std::size_t(3));

        // Typing the value back as it was read is no edit.
        QVERIFY(model.setData(model.index(1, kAuthor), QStringLiteral("Ann")));
        // b.dat is back to the value it was read with and drops out of the count, which leaves
        // a.dat and d.dat.
        QCOMPARE(model.editedTrackCount(), std::size_t(2));

        // Takes back the edits of a.dat; b.dat has none left, and d.dat is not in the list and
        // keeps its own.
        QVERIFY(model.revert({0, 1}));
        QCOMPARE(model.editedTrackCount(), std::size_t(1));
        QVERIFY(model.isEdited(model.index(3, kAuthor)));
        // Reverting is an undo step itself, so the edit of a.dat returns.
        model.undoStack()->undo();
        QCOMPARE(model.editedTrackCount(), std::size_t(2));
    }

    void pasteFillsDown() {
        PackModel model;
        Fill(model);
        // A spreadsheet's column, from the current cell down, CR LF and a last line break.
        QVERIFY(model.paste(model.index(3, kName), {3}, QStringLiteral("X\r\nY\r\nZ\r\n")));
        // The values hold no carriage return, which would otherwise show up in this comparison.
        QCOMPARE(Column(model, kName).mid(3), QStringList({"X", "Y", "Z"}));
        model.undoStack()->undo();
        // Tabs go to the next columns; the damaged row takes nothing.
        QVERIFY(model.paste(model.index(1, kName), {1}, QStringLiteral("P\tQ\nR\tS")));
        QCOMPARE(model.index(1, kName).data().toString(), QStringLiteral("P"));
        QCOMPARE(model.index(1, kName + 1).data().toString(), QStringLiteral("Q"));
        QCOMPARE(model.index(2, kName).data().toString(), QStringLiteral("holds no info block"));
        // A paste over several cells is a single step. The step undone above is gone, because a
        // push onto a QUndoStack discards what could have been redone.
        QCOMPARE(model.undoStack()->count(), 1);
        model.undoStack()->undo();
        // One value into several selected rows.
        QVERIFY(model.paste(model.index(0, kLaps), {0, 4}, QStringLiteral("33\n")));
        // Only the selected rows 0 and 4 change; the rows between them keep their values.
        QCOMPARE(Column(model, kLaps), QStringList({"33", "9", "", "100", "33", " 7"}));
    }

    void editsFollowTheirTracksThroughSortAndFilter() {
        PackModel model;
        Fill(model);
        QVERIFY(model.setData(model.index(3, kAuthor), QStringLiteral("Zed"))); // d.dat
        // Laps of 100 move d.dat from row 3 to row 1, and the filter then leaves it at row 0. An
        // undo that remembered the row number would reach a different track.
        model.sort(kLaps, Qt::DescendingOrder);
        model.setFilter(QStringLiteral("Author:zed"));
        // The filter looks at the edited value, since the track was read with Ann.
        QCOMPARE(Files(model), QStringList({"d.dat"}));
        model.setFilter(QString());
        model.undoStack()->undo();
        QVERIFY(!model.edited());
        QCOMPARE(model.rowCount(), 6);
    }
};

} // namespace pennarow

// The test class is declared in a .cpp file, so its generated moc code has to be included at the
// end for the slots to be found and linked.
QTEST_MAIN(pennarow::PackModelTest)
#include "pack_model_test.moc"
