// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux drive list: the root comes first whatever the mount table says, so the drive of
// any folder is found, also in a chroot or a container whose table lacks "/".

#include "drive_list.h"

#include <QTest>

#include <filesystem>

namespace pennarow {

class DriveListTest : public QObject {
    Q_OBJECT

private slots:
    void rootComesFirst_data();
    void rootComesFirst();
    void everyFolderHasADrive();
};

// Each mount as "mount point;type;label".
void DriveListTest::rootComesFirst_data() {
    QTest::addColumn<QStringList>("mounts");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("empty table") << QStringList{} << QStringList{"/"};
    QTest::newRow("chroot without /")
        << QStringList{"/proc;proc;", "/home;ext4;", "/dev;devtmpfs;"} << QStringList{"/", "/home"};
    QTest::newRow("labelled root")
        << QStringList{"/home;ext4;", "/;ext4;SYSTEM"} << QStringList{"/ [SYSTEM]", "/home"};
    QTest::newRow("stacked mounts, first kept")
        << QStringList{"/;overlay;", "/;ext4;LOWER", "/mnt/b;ext4;", "/mnt/a;ext4;A",
                       "/mnt/b;ext4;LATER"}
        << QStringList{"/", "/mnt/a [A]", "/mnt/b"};
}

void DriveListTest::rootComesFirst() {
    QFETCH(QStringList, mounts);
    QFETCH(QStringList, listed);
    std::vector<MountedVolume> table;
    for (const QString& mount : mounts) {
        const QStringList parts = mount.split(QLatin1Char(';'));
        table.push_back({parts[0].toStdString(), parts[1].toStdString(), parts[2]});
    }
    QStringList texts;
    for (const DriveEntry& drive : LinuxDrives(table, "/home"))
        texts << drive.text;
    QCOMPARE(texts, listed);
}

void DriveListTest::everyFolderHasADrive() {
#ifdef _WIN32
    QSKIP("Linux paths; windows_test has the drive letters.");
#endif
    const std::vector<DriveEntry> drives = LinuxDrives({{"/home", "ext4", {}}}, "/home");
    QCOMPARE(DriveIndexFor(drives, "/tmp/tracks"), 0);
    QCOMPARE(DriveIndexFor(drives, "/home/ann"), 1);
#ifndef _WIN32
    // This machine's own table, whatever it holds.
    const std::vector<DriveEntry> here = ListDrives();
    QCOMPARE(here.front().root, std::filesystem::path("/"));
    QVERIFY(DriveIndexFor(here, std::filesystem::current_path()) >= 0);
#endif
}

} // namespace pennarow

QTEST_MAIN(pennarow::DriveListTest)
#include "drive_list_test.moc"
