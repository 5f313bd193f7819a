// The window's pure rules: box text, file pattern, folder chain, drive choice, twips and the
// reasons in failure messages.

#include "box_text.h"
#include "control_table.h"
#include "drive_list.h"
#include "folder_listing.h"
#include "messages.h"

#include <QTest>

namespace pennarow {

class RulesTest : public QObject {
    Q_OBJECT

private slots:
    void boxTextCutsAtNulAndLimit();
    void multiLineTextKeepsUneditedLineBreaks();
    void trackFilePatternIgnoresCase();
    void folderChainRunsFromTheRoot();
    void personalVolumes();
    void driveForAFolderIsTheClosestRoot();
    void twipsFollowTheDpi();
    void failureReasonEndsWithOnePeriod();
};

void RulesTest::boxTextCutsAtNulAndLimit() {
    struct Case {
        std::string bytes;
        int limit;
        QString shown;
    };
    const std::vector<Case> cases{
        {"1998", 4, "1998"},
        {"199899", 4, "1998"},
        {std::string("19\0"
                     "98",
                     5),
         4, "19"},
        {std::string("\0abc", 4), 0, ""},
        {"", 8, ""},
        {"caf\xE9", 0, QStringLiteral(u"café")},
        {"\x80\x81", 0, QStringLiteral(u"\u20AC\u0081")},
        {"a|b", 2, "a|"},
    };
    for (const Case& c : cases) {
        QCOMPARE(BoxTextFromField(c.bytes, c.limit), c.shown);
        // Back to bytes, the shown part comes back unchanged.
        const std::string kept(CutAtNul(c.bytes).substr(0, c.limit > 0 ? c.limit : 4000));
        QCOMPARE(FieldFromBoxText(c.shown), kept);
    }
    QCOMPARE(FieldFromBoxText(QStringLiteral(u"ab\0cd")), std::string("ab"));
    QCOMPARE(FieldFromBoxText(QStringLiteral(u"\u20AC\u0081\u4E2D")), std::string("\x80\x81?"));
}

void RulesTest::multiLineTextKeepsUneditedLineBreaks() {
    const std::vector<std::string> breaks{"a\r\nb", "a\nb", "a\rb\r\n\nc",
                                          std::string("a\nb\0x", 5)};
    for (const std::string& asRead : breaks) {
        const QString shown = MultiLineTextFromField(asRead);
        QVERIFY(!shown.contains(QLatin1Char('\r')));
        QCOMPARE(FieldFromMultiLineText(shown, asRead), std::string(CutAtNul(asRead)));
        // Qt's editor hands back its own paragraph separators.
        QString raw = shown;
        raw.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
        QCOMPARE(FieldFromMultiLineText(raw, asRead), std::string(CutAtNul(asRead)));
    }
    QCOMPARE(MultiLineTextFromField("a\r\nb\rc\nd"), QStringLiteral("a\nb\nc\nd"));
    const QString edited = QStringLiteral(u"one\u2029two\nthree");
    QCOMPARE(FieldFromMultiLineText(edited, "one\ntwo"), std::string("one\r\ntwo\r\nthree"));
}

void RulesTest::trackFilePatternIgnoresCase() {
    for (const char* name : {"a.dat", "A.DAT", "x.Dat", ".dat", "two.dots.dat"})
        QVERIFY2(IsTrackFileName(name), name);
    for (const char* name : {"dat", "a.da", "a.dat.bak", "adat.", "a_dat", "a.dαt"})
        QVERIFY2(!IsTrackFileName(name), name);
}

void RulesTest::folderChainRunsFromTheRoot() {
    using Chain = std::vector<std::filesystem::path>;
    QCOMPARE(FolderChain("/"), Chain{"/"});
    QCOMPARE(FolderChain("/home/ann/tracks"),
             (Chain{"/", "/home", "/home/ann", "/home/ann/tracks"}));
    QCOMPARE(FolderChain("/home/ann/"), (Chain{"/", "/home", "/home/ann"}));
    QCOMPARE(FolderChain("/home/./ann/../bob"), (Chain{"/", "/home", "/home/bob"}));
}

void RulesTest::personalVolumes() {
    struct Case {
        const char* mount;
        const char* type;
        bool listed;
    };
    const std::vector<Case> cases{
        {"/", "overlay", true},
        {"/", "ext4", true},
        {"/home", "ext4", true},
        {"/media/ann/STICK", "vfat", true},
        {"/run/media/ann/DVD", "iso9660", true},
        {"/mnt/data", "ntfs3", true},
        {"/srv/tracks", "xfs", true},
        {"/proc", "proc", false},
        {"/sys", "sysfs", false},
        {"/dev", "devtmpfs", false},
        {"/run/user/1000", "tmpfs", false},
        {"/boot/efi", "vfat", false},
        {"/snap/core/1", "squashfs", false},
        {"/mnt/ramdisk", "tmpfs", false},
        {"/mediafiles", "ext4", false},
    };
    for (const Case& c : cases)
        QVERIFY2(IsPersonalVolume(c.mount, c.type, "/srv/tracks") == c.listed, c.mount);
}

void RulesTest::driveForAFolderIsTheClosestRoot() {
#ifdef _WIN32
    // Drive letters match in either case.
    const std::vector<DriveEntry> letters{{"c:", L"C:\\"}, {"d: [CARD]", L"D:\\"}};
    QCOMPARE(DriveIndexFor(letters, L"C:\\"), 0);
    QCOMPARE(DriveIndexFor(letters, L"c:\\Tracks\\Oval"), 0);
    QCOMPARE(DriveIndexFor(letters, L"D:\\x"), 1);
    QCOMPARE(DriveIndexFor(letters, L"E:\\x"), -1);
    QCOMPARE(DriveIndexFor(letters, L"\\\\server\\share\\x"), -1);
#else
    const std::vector<DriveEntry> drives{
        {"/", "/"}, {"/home", "/home"}, {"/media/ann/STICK [STICK]", "/media/ann/STICK"}};
    QCOMPARE(DriveIndexFor(drives, "/"), 0);
    QCOMPARE(DriveIndexFor(drives, "/tmp/x"), 0);
    QCOMPARE(DriveIndexFor(drives, "/home"), 1);
    QCOMPARE(DriveIndexFor(drives, "/home/ann/tracks"), 1);
    QCOMPARE(DriveIndexFor(drives, "/homework"), 0);
    QCOMPARE(DriveIndexFor(drives, "/media/ann/STICK/tracks"), 2);
    QCOMPARE(DriveIndexFor({{"/home", "/home"}}, "/tmp"), -1);
#endif
}

void RulesTest::twipsFollowTheDpi() {
    QCOMPARE(TwipsToPixels(5745, 96), 383);
    QCOMPARE(TwipsToPixels(7530, 96), 502);
    QCOMPARE(TwipsToPixels(15, 96), 1);
    QCOMPARE(TwipsToPixels(1440, 144), 144);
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
            QVERIFY2(text.endsWith(QStringLiteral("denied.")), qPrintable(text));
        }
    }
}

} // namespace pennarow

QTEST_MAIN(pennarow::RulesTest)
#include "rules_test.moc"
