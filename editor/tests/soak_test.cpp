// SPDX-License-Identifier: GPL-3.0-or-later
// Five hundred saves of one track through the window: the file stays byte for byte the same,
// and no file descriptor or memory is left behind.

#include "process_usage.h"
#include "window_fixture.h"

namespace pennarow::testing {

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void fiveHundredSavesChangeNothingAndKeepNothing();
};

void SoakTest::fiveHundredSavesChangeNothingAndKeepNothing() {
    WindowFixture f;
    const fs::path file = f.writeTrack("Monza.dat", MonzaInfo());
    const std::string bytes = ReadBytes(file);
    frmEdit& w = f.open();
    QVERIFY(w.selectTrackFile("Monza.dat"));

    auto save = [&] {
        f.click("cmdSave");
        const bool handedOn = f.launcher.launches.size() == 1;
        f.launcher.launches.clear();
        return handedOn && f.sink.shown.empty() && ReadBytes(file) == bytes;
    };
    constexpr int kWarmUp = 50;
    constexpr int kSaves = 500;
    for (int i = 0; i < kWarmUp; ++i)
        QVERIFY2(save(), qPrintable(QString::number(i) + f.lastMessage()));
    const std::size_t descriptors = OpenDescriptorCount();
    const std::size_t heap = HeapInUse();
    const std::size_t resident = ResidentBytes();
    for (int i = kWarmUp; i < kSaves; ++i)
        QVERIFY2(save(), qPrintable(QString::number(i) + f.lastMessage()));
    QCOMPARE(OpenDescriptorCount(), descriptors);
    // A hundred bytes kept per save would already pass this bound.
    QVERIFY2(HeapInUse() <= heap + 64 * 1024,
             qPrintable(QString::number(HeapInUse() - heap) + " bytes more in use"));
    if (ResidentBytesMeaningful())
        QVERIFY(ResidentBytes() <= resident + 8 * 1024 * 1024);
}

} // namespace pennarow::testing

QTEST_MAIN(pennarow::testing::SoakTest)
#include "soak_test.moc"
