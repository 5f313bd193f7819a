// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pure rules: box text, file pattern, folder chain, drive choice, twips and the
// reasons in failure messages.

#include "box_text.h"
#include "control_table.h"
#include "drive_list.h"
#include "folder_listing.h"
#include "messages.h"

#include <QTest>

namespace pennarow {

// Checks free functions that need no window: each slot passes fixed input and compares the result
// with a literal. Two of the tests are driven by tables, where a slot ending in _data fills the
// rows and Qt Test runs the slot of the same name once per row. The slots share no state, so their
// order does not matter. The drive test has one set of paths for Windows and another for other
// systems.
class RulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the next slot by name alone, so renaming one without the other
    // leaves the test without its rows.
    void boxTextCutsAtNulAndLimit_data();
    void boxTextCutsAtNulAndLimit();
    void boxTextBackToBytes();
    void multiLineTextKeepsUneditedLineBreaks();
    void trackFilePatternIgnoresCase();
    void folderChainRunsFromTheRoot();
    void personalVolumes_data();
    void personalVolumes();
    void driveForAFolderIsTheClosestRoot();
    void twipsFollowTheDpi();
    void failureReasonEndsWithOnePeriod();
    void saveWarningListsValuesBeforeReadBack();
};

// A limit of 0 means that no limit applies, as in the rows where a longer text is shown with 0.
void RulesTest::boxTextCutsAtNulAndLimit_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fits its limit") << QByteArray("1998") << 4 << QStringLiteral("1998");
    QTest::newRow("cut at the limit") << QByteArray("199899") << 4 << QStringLiteral("1998");
    // The length of 5 is given because a QByteArray made from the bare literal would end at the
    // NUL. The result "19" is shorter than the limit of 4, so here the NUL decides.
    QTest::newRow("cut at a NUL") << QByteArray("19\0"
                                                "98",
                                                5)
                                  << 4 << QStringLiteral("19");
    QTest::newRow("NUL first") << QByteArray("\0abc", 4) << 0 << QString();
    QTest::newRow("empty") << QByteArray() << 8 << QString();
    QTest::newRow("code page") << QByteArray("caf\xE9") << 0 << QStringLiteral(u"café");
    // Byte 0x80 is the euro sign in Windows-1252; 0x81 has no character there and becomes U+0081,
    // so that it can be written back unchanged.
    QTest::newRow("C1 bytes") << QByteArray("\x80\x81") << 0 << QStringLiteral(u"\u20AC\u0081");
    // The box shows a bar like any other character; it is the limit of 2 that cuts "a|b" to "a|".
    QTest::newRow("bar kept") << QByteArray("a|b") << 2 << QStringLiteral("a|");
}

void RulesTest::boxTextCutsAtNulAndLimit() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    QFETCH(QString, shown);
    const std::string field = bytes.toStdString();
    QCOMPARE(BoxTextFromField(field, limit), shown);
    // Back to bytes, the shown part comes back unchanged.
    const std::string kept(CutAtNul(field).substr(0, limit > 0 ? limit : 4000));
    QCOMPARE(FieldFromBoxText(shown), kept);
}

void RulesTest::boxTextBackToBytes() {
    // QStringLiteral keeps the characters after the NUL, so the cut to "ab" happens in the
    // function and not in the literal.
    QCOMPARE(FieldFromBoxText(QStringLiteral(u"ab\0cd")), std::string("ab"));
    // U+4E2D lies outside the code page and turns into "?", while the two characters before it
    // return to their single bytes.
    QCOMPARE(FieldFromBoxText(QStringLiteral(u"\u20AC\u0081\u4E2D")), std::string("\x80\x81?"));
}

void RulesTest::multiLineTextKeepsUneditedLineBreaks() {
    // Covers each kind of break, a mix of them, and a NUL inside the text; the length of 5 keeps
    // the "x" after that NUL in the string.
    const std::vector<std::string> breaks{"a\r\nb", "a\nb", "a\rb\r\n\nc",
                                          std::string("a\nb\0x", 5)};
    for (const std::string& asRead : breaks) {
        const QString shown = MultiLineTextFromField(asRead);
        QVERIFY(!shown.contains(QLatin1Char('\r')));
        // The shown text has lost the kind of each break: "a\rb\r\n\nc" is shown as "a\nb\n\nc".
        // The original is passed along so that unedited text gets its own breaks back.
        QCOMPARE(FieldFromMultiLineText(shown, asRead), std::string(CutAtNul(asRead)));
        // Qt's editor hands back its own paragraph separators.
        QString raw = shown;
        raw.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
        QCOMPARE(FieldFromMultiLineText(raw, asRead), std::string(CutAtNul(asRead)));
    }
    QCOMPARE(MultiLineTextFromField("a\r\nb\rc\nd"), QStringLiteral("a\nb\nc\nd"));
    const QString edited = QStringLiteral(u"one\u2029two\nthree");
    // Once the text differs from what was read, all breaks are written as \r\n, including the
    // first, which was a bare \n in the field.
    QCOMPARE(FieldFromMultiLineText(edited, "one\ntwo"), std::string("one\r\ntwo\r\nthree"));
}

void RulesTest::trackFilePatternIgnoresCase() {
    // The ending is matched without regard to case, and a name that is nothing but ".dat" counts
    // as well.
    for (const char* name : {"a.dat", "A.DAT", "x.Dat", ".dat", "two.dots.dat"})
        QVERIFY2(IsTrackFileName(name), name);
    // The last name has a Greek alpha in place of the "a", so a look-alike letter must not match.
    for (const char* name : {"dat", "a.da", "a.dat.bak", "adat.", "a_dat", "a.dαt"})
        QVERIFY2(!IsTrackFileName(name), name);
}

void RulesTest::folderChainRunsFromTheRoot() {
    using Chain = std::vector<std::filesystem::path>;
    QCOMPARE(FolderChain("/"), Chain{"/"});
    QCOMPARE(FolderChain("/home/ann/tracks"),
             (Chain{"/", "/home", "/home/ann", "/home/ann/tracks"}));
    // A trailing slash must not add an empty last entry to the chain.
    QCOMPARE(FolderChain("/home/ann/"), (Chain{"/", "/home", "/home/ann"}));
    // Dot parts are resolved before the chain is built, so "ann" does not appear in it.
    QCOMPARE(FolderChain("/home/./ann/../bob"), (Chain{"/", "/home", "/home/bob"}));
}

void RulesTest::personalVolumes_data() {
    QTest::addColumn<QByteArray>("mount");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("listed");
    // The row's name joins mount and type, which keeps the two rows for "/" apart in the test
    // report.
    const auto row = [](const char* mount, const char* type, bool listed) {
        QTest::addRow("%s %s", mount, type) << QByteArray(mount) << QByteArray(type) << listed;
    };
    row("/", "overlay", true);
    row("/", "ext4", true);
    row("/home", "ext4", true);
    row("/media/ann/STICK", "vfat", true);
    row("/run/media/ann/DVD", "iso9660", true);
    row("/mnt/data", "ntfs3", true);
    row("/srv/tracks", "xfs", true); // the home volume
    row("/proc", "proc", false);
    row("/sys", "sysfs", false);
    row("/dev", "devtmpfs", false);
    row("/run/user/1000", "tmpfs", false);
    // The same vfat type is listed under /media, so the place counts as well as the type.
    row("/boot/efi", "vfat", false);
    row("/snap/core/1", "squashfs", false);
    // Here the place would do, as /mnt/data shows, but a tmpfs is not listed.
    row("/mnt/ramdisk", "tmpfs", false);
    // Begins with the letters of /media without lying under it, so the comparison must stop at
    // whole path parts.
    row("/mediafiles", "ext4", false);
}

void RulesTest::personalVolumes() {
    QFETCH(QByteArray, mount);
    QFETCH(QByteArray, type);
    QFETCH(bool, listed);
    // The third argument is the home volume; it is what gets /srv/tracks listed although it lies
    // under none of the usual places.
    QCOMPARE(IsPersonalVolume(mount.toStdString(), type.toStdString(), "/srv/tracks"), listed);
}

void RulesTest::driveForAFolderIsTheClosestRoot() {
#ifdef _WIN32
    // Drive letters match in either case.
    const std::vector<DriveEntry> letters{{"c:", L"C:\\"}, {"d: [CARD]", L"D:\\"}};
    QCOMPARE(DriveIndexFor(letters, L"C:\\"), 0);
    QCOMPARE(DriveIndexFor(letters, L"c:\\Tracks\\Oval"), 0);
    QCOMPARE(DriveIndexFor(letters, L"D:\\x"), 1);
    // No entry has this letter, so the result is -1, and the network path below gets the same.
    QCOMPARE(DriveIndexFor(letters, L"E:\\x"), -1);
    QCOMPARE(DriveIndexFor(letters, L"\\\\server\\share\\x"), -1);
#else
    const std::vector<DriveEntry> drives{
        {"/", "/"}, {"/home", "/home"}, {"/media/ann/STICK [STICK]", "/media/ann/STICK"}};
    QCOMPARE(DriveIndexFor(drives, "/"), 0);
    QCOMPARE(DriveIndexFor(drives, "/tmp/x"), 0);
    QCOMPARE(DriveIndexFor(drives, "/home"), 1);
    // Both "/" and "/home" contain this folder; the deeper root wins whatever the position in the
    // list.
    QCOMPARE(DriveIndexFor(drives, "/home/ann/tracks"), 1);
    // "/homework" shares its first letters with "/home" but is not inside it, so it falls back to
    // "/".
    QCOMPARE(DriveIndexFor(drives, "/homework"), 0);
    QCOMPARE(DriveIndexFor(drives, "/media/ann/STICK/tracks"), 2);
    // Without an entry for "/" nothing contains /tmp, which gives -1.
    QCOMPARE(DriveIndexFor({{"/home", "/home"}}, "/tmp"), -1);
#endif
}

void RulesTest::twipsFollowTheDpi() {
    // There are 1440 twips to the inch, so the result is twips * dpi / 1440: 5745 * 96 / 1440 =
    // 383.
    QCOMPARE(TwipsToPixels(5745, 96), 383);
    QCOMPARE(TwipsToPixels(7530, 96), 502);
    QCOMPARE(TwipsToPixels(15, 96), 1);
    QCOMPARE(TwipsToPixels(1440, 144), 144);
    // 5745 * 120 / 1440 is 478.75, so the result has to be rounded to 479 and not cut to 478.
    QCOMPARE(TwipsToPixels(5745, 120), 479);
}

void RulesTest::failureReasonEndsWithOnePeriod() {
    // Linux reasons come without a period, Windows ones ("Access is denied.") with one.
    for (const QString& reason :
         {QStringLiteral("Permission denied"), QStringLiteral("Access is denied.")}) {
        const QString f = QStringLiteral("/t/x.dat");
        for (const QString& text :
             {ReadFailedText(f, reason), WriteFailedText(f, reason),
              FolderUnreadableText(f, reason), DriveUnreadableText(QStringLiteral("d:"), reason)}) {
            // One check covers both mistakes: a missing period leaves "denied" at the end, and a
            // doubled one leaves "denied..", and neither ends with "denied.".
            QVERIFY2(text.endsWith(QStringLiteral("denied.")), qPrintable(text));
        }
    }
}

void RulesTest::saveWarningListsValuesBeforeReadBack() {
    ReadBackProblems readBack;
    readBack.lines.push_back({QStringLiteral("Misc Text"), QStringLiteral("Fast"),
                              ReadBackReason::HoldsBar});
    const std::vector<QString> values{QStringLiteral("Laps 200 is outside 3-126 that the label "
                                                     "gives")};
    // With both kinds of problem present the range problems come first, then a blank line and the
    // read-back part, whose reason is spelled out in brackets.
    QCOMPARE(SaveWarningText(values, readBack),
             QStringLiteral("These values are not what their labels ask for:\n"
                            "\nLaps 200 is outside 3-126 that the label gives\n\n"
                            "After this save, Pennarow would read these fields back differently "
                            "from what the boxes show:\n"
                            "\nMisc Text: \"Fast\" (a \"|\" in it ends it there)"));
    // With one part empty its heading goes too, and no blank line is left dangling at the end.
    QCOMPARE(SaveWarningText(values, {}),
             QStringLiteral("These values are not what their labels ask for:\n"
                            "\nLaps 200 is outside 3-126 that the label gives"));
    QVERIFY(SaveWarningText({}, readBack).startsWith(QStringLiteral("After this save")));
}

} // namespace pennarow

QTEST_MAIN(pennarow::RulesTest)
#include "rules_test.moc"
