// SPDX-License-Identifier: GPL-3.0-or-later
// The window on Windows: drive letters with their labels, each drive's own current folder, a
// drive with nothing in it, names outside the code pages, and the program in a drive root.

#include "window_fixture.h"

#include <pennarow/long_paths.h>

#include <QComboBox>
#include <QListWidget>

#include <windows.h>

namespace pennarow::testing {

namespace {

// Drive1's row for the drive holding `folder`, or -1.
int DriveRow(const QComboBox* drives, const fs::path& folder) {
    const QString letter = DisplayName(folder.root_name()).toLower();
    for (int row = 0; row < drives->count(); ++row) {
        if (drives->itemText(row).left(2) == letter)
            return row;
    }
    return -1;
}

// A free drive letter, or 0.
wchar_t FreeLetter() {
    const DWORD used = ::GetLogicalDrives();
    for (wchar_t letter = L'X'; letter >= L'D'; --letter) {
        if ((used & (1u << (letter - L'A'))) == 0)
            return letter;
    }
    return 0;
}

// A process environment variable set for the test's length.
class ScopedVariable {
public:
    ScopedVariable(std::wstring name, const std::wstring& value) : name_(std::move(name)) {
        ::SetEnvironmentVariableW(name_.c_str(), value.c_str());
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_.c_str(), nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring name_;
};

// Windows keeps each drive's current folder in a variable named "=D:", as cmd.exe sets it.
std::wstring DriveFolderVariable(const fs::path& folder) {
    return L"=" + folder.root_name().native();
}

// The texts of a list, top to bottom.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text().trimmed(); // Dir1 indents by depth
    return items;
}

QString WindowsReason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed();
    ::LocalFree(text);
    return reason;
}

// The drive that Wine's test runner maps to a folder of its own, for a program in a drive root.
const fs::path kSpareDrive = L"Y:\\";

} // namespace

class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    void drivesAreLettersWithTheirLabels();
    void driveOpensOnItsCurrentFolder();
    void emptyDriveIsReportedAndReverts();
    void wideNameOpensSavesAndReachesTheChecker_data();
    void wideNameOpensSavesAndReachesTheChecker();
    void programInADriveRootWritesItsScriptThere();
    void hiddenAndSystemEntriesAreLeftOut();
    void reasonsAreWindowsOwnWords();
    void longPathOpensSavesAndReachesTheChecker_data();
    void longPathOpensSavesAndReachesTheChecker();
};

void WindowsTest::drivesAreLettersWithTheirLabels() {
    WindowFixture f;
    f.open();
    auto* drives = f.control<QComboBox>("Drive1");
    QStringList expected;
    const DWORD used = ::GetLogicalDrives();
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        if ((used & (1u << (letter - L'A'))) == 0)
            continue;
        QString text = QString(QChar(letter).toLower()) + QLatin1Char(':');
        const wchar_t root[] = {letter, L':', L'\\', 0};
        wchar_t label[MAX_PATH + 1] = {};
        if (::GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr,
                                    0) &&
            label[0] != 0)
            text += QStringLiteral(" [%1]").arg(QString::fromWCharArray(label));
        expected << text;
    }
    QStringList shown;
    for (int row = 0; row < drives->count(); ++row)
        shown << drives->itemText(row);
    QCOMPARE(shown, expected);
    QCOMPARE(drives->currentIndex(), DriveRow(drives, f.tracks));
    if (qEnvironmentVariableIsSet("PENNAROW_WINE_LABELS")) // the Wine runner labels C:
        QVERIFY(shown.contains(QStringLiteral("c: [SYSTEM]")));
}

void WindowsTest::driveOpensOnItsCurrentFolder() {
    WindowFixture f;
    const fs::path current = fs::current_path();
    if (current.root_name() == f.tracks.root_name())
        QSKIP("The temporary folder must be on another drive than the current folder.");
    const fs::path oval = f.tracks / "Oval";
    fs::create_directories(oval);
    const ScopedVariable tracksDrive(DriveFolderVariable(f.tracks), oval.native());
    frmEdit& w = f.open();
    auto* drives = f.control<QComboBox>("Drive1");

    // The process's own drive opens on the process's current folder.
    drives->setCurrentIndex(DriveRow(drives, current));
    QCOMPARE(w.dirPath(), current);
    QCOMPARE(w.fileListFolder(), current);
    // Another drive opens on the folder Windows keeps current there.
    drives->setCurrentIndex(DriveRow(drives, f.tracks));
    QCOMPARE(w.dirPath(), oval);
    QCOMPARE(w.fileListFolder(), oval);

    // A current folder that has gone: the drive opens on its root.
    drives->setCurrentIndex(DriveRow(drives, current));
    fs::remove(oval);
    drives->setCurrentIndex(DriveRow(drives, f.tracks));
    QCOMPARE(w.dirPath(), f.tracks.root_path());
    QVERIFY(f.sink.shown.empty());
}

void WindowsTest::emptyDriveIsReportedAndReverts() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    const wchar_t letter = FreeLetter();
    if (letter == 0)
        QSKIP("No drive letter is free.");
    // A letter for a folder that is not there lists as a drive that cannot be read, like a card
    // reader with no card.
    const wchar_t device[] = {letter, L':', 0};
    QVERIFY(::DefineDosDeviceW(0, device, (f.tracks / "card").c_str()));
    struct Undefine {
        const wchar_t* device;
        ~Undefine() { ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, device, nullptr); }
    } undefine{device};

    frmEdit& w = f.open();
    auto* drives = f.control<QComboBox>("Drive1");
    const int before = drives->currentIndex();
    const int empty = DriveRow(drives, fs::path(std::wstring(device) + L"\\"));
    QVERIFY(empty >= 0);
    drives->setCurrentIndex(empty);
    QCOMPARE(f.sink.shown.size(), 1u);
    QCOMPARE(f.sink.shown.back().icon, MessageIcon::Error);
    QVERIFY(f.lastMessage().startsWith(
        QStringLiteral("Pennarow cannot read the drive %1").arg(drives->itemText(empty))));
    QCOMPARE(drives->currentIndex(), before);
    QCOMPARE(w.dirPath(), f.tracks);
    QCOMPARE(f.fileList(), QStringList{"Monza.dat"});
}

void WindowsTest::wideNameOpensSavesAndReachesTheChecker_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("spelled"); // whether the console's code page can name it
    QTest::newRow("in the code page") << QStringLiteral(u"Nürburgring.dat") << true;
    QTest::newRow("outside every 8-bit code page") << QStringLiteral(u"東京 Łódź ☃.dat") << false;
}

void WindowsTest::wideNameOpensSavesAndReachesTheChecker() {
    QFETCH(QString, name);
    QFETCH(bool, spelled);
    WindowFixture f;
    const fs::path file = f.writeTrack(name.toStdWString(), MonzaInfo());
    frmEdit& w = f.open(Checker::Real);
    QCOMPARE(f.fileList(), QStringList{name});
    f.clickFile(name);
    QCOMPARE(f.text("txtPath"), DisplayName(file));
    QCOMPARE(w.selectedFileName(), fs::path(name.toStdWString()));
    f.control<QLineEdit>("txtCountry")->setText(QStringLiteral("Deutschland"));
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    QCOMPARE(ReadTrackInfo(file).info.Country, std::string("Deutschland"));

    // A name the console code page cannot spell reaches the script as its 8.3 name.
    QVERIFY(fs::exists(f.app / "Check2.bat"));
    QCOMPARE(w.statusText(),
             QStringLiteral(u"Saved ") + name + QStringLiteral(u" \u2014 Check.exe started"));
    if (spelled) {
        const std::wstring wide = name.toStdWString();
        std::string oem(wide.size() * 2, '\0');
        oem.resize(static_cast<std::size_t>(
            ::WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()),
                                  oem.data(), static_cast<int>(oem.size()), nullptr, nullptr)));
        QVERIFY(ReadBytes(f.app / "Check2.bat").find(oem) != std::string::npos);
    }
}

void WindowsTest::programInADriveRootWritesItsScriptThere() {
    if (::GetDriveTypeW(kSpareDrive.c_str()) != DRIVE_FIXED)
        QSKIP("Needs the spare drive Y: that the Wine test runner maps to a folder.");
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    const fs::path script = kSpareDrive / "Check2.bat";
    // Were the drive joined to the name without a separator ("Y:Check2.bat"), the script
    // would land in the drive's current folder instead.
    const fs::path current = kSpareDrive / "current";
    fs::create_directories(current);
    const ScopedVariable spareDrive(DriveFolderVariable(kSpareDrive), current.native());

    // Without a checker to copy, a save writes no script.
    WriteBytes(kSpareDrive / "Check.exe", "stand-in");
    frmEdit& w = f.open(Checker::Real);
    w.setAppFolder(L"Y:"); // the program's folder for an executable in Y:\ itself
    f.clickFile(QStringLiteral("Monza.dat"));
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    QVERIFY(ReadBytes(script).find("cd \"" + DisplayName(f.tracks).toStdString() + "\"\r\n") !=
            std::string::npos);
    QVERIFY(fs::is_empty(current));
    std::error_code ignored; // the script may still be running
    fs::remove(script, ignored);
    fs::remove(kSpareDrive / "Check.exe", ignored);
    fs::remove(current, ignored);
}

// As Explorer shows a folder: no hidden or system folders ($Recycle.Bin, System Volume
// Information on a real C:) and no hidden tracks.
void WindowsTest::hiddenAndSystemEntriesAreLeftOut() {
    WindowFixture f;
    f.writeTrack("Monza.dat", MonzaInfo());
    const fs::path hidden = f.writeTrack("Hidden.dat", MonzaInfo());
    fs::create_directories(f.tracks / "$Recycle.Bin");
    fs::create_directories(f.tracks / "Pack");
    QVERIFY(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    QVERIFY(::SetFileAttributesW((f.tracks / "$Recycle.Bin").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    f.open();
    QCOMPARE(f.fileList(), QStringList{"Monza.dat"});
    const QStringList folders = Items(f.control<QListWidget>("Dir1"));
    QVERIFY2(folders.contains(QStringLiteral("Pack")), qPrintable(folders.join(u'|')));
    QVERIFY2(!folders.contains(QStringLiteral("$Recycle.Bin")), qPrintable(folders.join(u'|')));
}

// Windows' own words, never the C library's ("No such file or directory").
void WindowsTest::reasonsAreWindowsOwnWords() {
    WindowFixture f;
    frmEdit& w = f.open();
    QVERIFY(!w.openPath(f.tracks / "gone" / "Monza.dat"));
    QVERIFY2(f.lastMessage().endsWith(WindowsReason(ERROR_FILE_NOT_FOUND)),
             qPrintable(f.lastMessage()));
    QCOMPARE(ReasonText(std::make_error_code(std::errc::permission_denied)),
             WindowsReason(ERROR_ACCESS_DENIED));
    QCOMPARE(ReasonText(std::error_code(ERROR_SHARING_VIOLATION, std::system_category())),
             WindowsReason(ERROR_SHARING_VIOLATION));
}

void WindowsTest::longPathOpensSavesAndReachesTheChecker_data() {
    QTest::addColumn<bool>("prefixed"); // given with the long prefix
    QTest::newRow("past 260 characters") << false;
    QTest::newRow("past 260 characters, with the long prefix") << true;
}

// Past the old limit of 260 characters the C runtime's calls fail; the window's must not:
// given on the command line, listed, read, saved and handed to the checker.
void WindowsTest::longPathOpensSavesAndReachesTheChecker() {
    QFETCH(bool, prefixed);
    WindowFixture f;
    fs::path folder = f.tracks;
    while (folder.native().size() < 300) {
        folder /= L"a folder with a long name to pass the limit";
        QVERIFY(::CreateDirectoryW(SystemPath(folder).c_str(), nullptr));
    }
    const fs::path file = folder / L"Monza.dat";
    const fs::path made = f.writeTrack("Monza.dat", MonzaInfo());
    QVERIFY(::MoveFileW(made.c_str(), SystemPath(file).c_str()));
    QVERIFY(file.native().size() > 310);

    frmEdit& w = f.open(Checker::Real);
    QVERIFY2(w.openPath(prefixed ? fs::path(L"\\\\?\\" + file.native()) : file),
             qPrintable(f.lastMessage()));
    QCOMPARE(f.fileList(), QStringList{"Monza.dat"});
    QCOMPARE(f.text("txtPath"), DisplayName(file));
    QCOMPARE(f.text("txtCountry"), QStringLiteral("Italy"));
    f.control<QLineEdit>("txtCountry")->setText(QStringLiteral("Italia"));
    f.click("cmdSave");
    QVERIFY2(f.sink.shown.empty(), qPrintable(f.lastMessage()));
    QCOMPARE(ReadTrackInfo(SystemPath(file)).info.Country, std::string("Italia"));
    // cmd.exe cannot enter a folder past 260 characters; its short name is within them.
    const std::string script = ReadBytes(f.app / "Check2.bat");
    wchar_t shortFolder[MAX_PATH];
    const DWORD length = ::GetShortPathNameW(SystemPath(folder).c_str(), shortFolder, MAX_PATH);
    QVERIFY(length > 0 && length < MAX_PATH);
    const std::string cd = "cd \"" +
                           DisplayName(WithoutLongPrefix(std::wstring(shortFolder, length)))
                               .toStdString() +
                           "\"\r\n";
    QVERIFY2(script.find(cd) != std::string::npos, script.c_str());
    QVERIFY2(script.find("$$AA$$.exe\" Monza.dat\r\n") != std::string::npos, script.c_str());
}

} // namespace pennarow::testing

QTEST_MAIN(pennarow::testing::WindowsTest)
#include "windows_test.moc"
