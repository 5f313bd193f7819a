// SPDX-License-Identifier: GPL-3.0-or-later
// The window against bare baselines, each pair timed alternately in the same run so that the
// ratio is not skewed by the machine's mood. Run with QT_QPA_PLATFORM=offscreen.
// Each benchmark reports base_ms and window_ms (mean per iteration), ratio and its target.

#include <pennarow/frmedit.h>
#include <pennarow/message_sink.h>
#include <pennarow/track_file.h>

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Every flush the program makes is counted: these stand in for the C library's, which the
// program's own code reaches first.
namespace {
std::atomic<int> gFlushes{0};
int FlushCount() {
    return gFlushes.load();
}
int RealFsync(int fd) {
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
} // namespace

extern "C" int fsync(int fd) {
    ++gFlushes;
    return RealFsync(fd);
}

extern "C" int fdatasync(int fd) {
    ++gFlushes;
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QuietSink final : public pennarow::MessageSink {
public:
    void show(QWidget*, pennarow::MessageIcon, const QString&) override {}
    pennarow::Answer ask(QWidget*, pennarow::MessageIcon, const QString&,
                         const std::vector<pennarow::Answer>&) override {
        return pennarow::Answer::Cancel;
    }
};

class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Shows the window and runs the event loop until the window has been painted once; false if
// that did not happen within seconds.
bool ShowAndPaint(QWidget& window) {
    PaintWatch watch;
    window.installEventFilter(&watch);
    window.show();
    QElapsedTimer deadline;
    deadline.start();
    while (!watch.painted && deadline.elapsed() < 5000)
        QCoreApplication::processEvents();
    window.removeEventFilter(&watch);
    return watch.painted;
}

// Lets deleted widgets go before the next timing starts.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

template <class F> double Seconds(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(benchmark::State& state, double base, double window, double target) {
    const double n = static_cast<double>(state.iterations());
    state.counters["base_ms"] = base * 1e3 / n;
    state.counters["window_ms"] = window * 1e3 / n;
    state.counters["ratio"] = base > 0 ? window / base : 0;
    state.counters["target"] = target;
}

void WriteTrack(const fs::path& file, const std::string& name) {
    {
        std::ofstream out(file, std::ios::binary);
        // The writer replaces only a block that starts with the magic.
        out << pennarow::kMagic
            << std::string(pennarow::kBlockSize + 1024 - pennarow::kMagic.size(), '\0');
    }
    pennarow::TrackInfo info;
    info.Name = name;
    info.Country = "Nowhere";
    info.Author = "Bench";
    info.Year = "2024";
    info.Event = "F1";
    info.Desc = "A fast circuit by the sea: long straights, two chicanes and a tight hairpin "
                "before the pits. Tyres wear quickly in the heat, so plan a stop. The kerbs at "
                "the last bend are high; stay off them in the wet.";
    info.Laps = "50";
    info.Slot = "12";
    info.Tyre = "24576";
    info.LengthMeters = "4381";
    info.LapRecord = "1:23.456";
    info.LapRecordQualify = "1:21.000";
    pennarow::WriteTrackInfo(file, info);
}

// A folder of a few tracks for the window to start in, as a person's track folder would be.
class StartFolder {
public:
    StartFolder() {
        for (int i = 0; i < 5; ++i)
            WriteTrack(fs::path(dir_.path().toStdString()) / ("Track" + std::to_string(i) + ".dat"),
                       "Track " + std::to_string(i));
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    ~StartFolder() { QDir::setCurrent(previous_); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// What a window is made of, to build bare copies of it.
struct Part {
    const QMetaObject* kind; // of the named controls; QWidget for a plain child
    int parent;              // index of the part that holds it, -1 for the window
    QRect place;
    QString text;
};

struct Blueprint {
    QSize size;
    Qt::WindowFlags flags;
    QFont font;
    std::vector<Part> plain;    // every child widget, as a plain QWidget at its place
    std::vector<Part> controls; // the named controls as the same kinds of widget, unfilled
};

QString TextOf(const QWidget* w) {
    if (const auto* button = qobject_cast<const QPushButton*>(w))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title();
    return {};
}

Blueprint BlueprintOf(const QWidget& window) {
    static const QMetaObject* const kinds[] = {
        &QListWidget::staticMetaObject,   &QComboBox::staticMetaObject,
        &QPushButton::staticMetaObject,   &QGroupBox::staticMetaObject,
        &QLabel::staticMetaObject,        &QLineEdit::staticMetaObject,
        &QPlainTextEdit::staticMetaObject};
    Blueprint b{window.size(), window.windowFlags(), window.font(), {}, {}};
    std::vector<const QWidget*> named;
    // findChildren lists a widget before the widgets inside it.
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        b.plain.push_back(Part{&QWidget::staticMetaObject,
                               -1,
                               QRect(child->mapTo(&window, QPoint(0, 0)), child->size()),
                               {}});
        if (child->objectName().isEmpty() || child->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QMetaObject* kind = nullptr;
        for (const QMetaObject* k : kinds)
            if (kind == nullptr && child->metaObject()->inherits(k))
                kind = k;
        if (kind == nullptr)
            continue;
        int parent = -1;
        for (int i = 0; i < static_cast<int>(named.size()); ++i)
            if (named[static_cast<std::size_t>(i)] == child->parentWidget())
                parent = i;
        named.push_back(child);
        b.controls.push_back(Part{kind, parent, child->geometry(), TextOf(child)});
    }
    return b;
}

QWidget* Make(const Part& part, QWidget* parent) {
    const QMetaObject* k = part.kind;
    QWidget* w = nullptr;
    if (k == &QListWidget::staticMetaObject)
        w = new QListWidget(parent);
    else if (k == &QComboBox::staticMetaObject)
        w = new QComboBox(parent);
    else if (k == &QPushButton::staticMetaObject)
        w = new QPushButton(part.text, parent);
    else if (k == &QGroupBox::staticMetaObject)
        w = new QGroupBox(part.text, parent);
    else if (k == &QLabel::staticMetaObject)
        w = new QLabel(part.text, parent);
    else if (k == &QLineEdit::staticMetaObject)
        w = new QLineEdit(parent);
    else if (k == &QPlainTextEdit::staticMetaObject)
        w = new QPlainTextEdit(parent);
    else
        w = new QWidget(parent);
    w->setGeometry(part.place);
    return w;
}

std::unique_ptr<QWidget> Build(const Blueprint& b, const std::vector<Part>& parts) {
    auto window = std::make_unique<QWidget>(nullptr, b.flags);
    window->setFixedSize(b.size);
    window->setFont(b.font);
    std::vector<QWidget*> made;
    for (const Part& part : parts)
        made.push_back(Make(part, part.parent < 0 ? window.get()
                                                  : made[static_cast<std::size_t>(part.parent)]));
    return window;
}

// Start-up: the window created, shown and painted, against a bare top-level QWidget with as
// many plain child widgets at the same places (base_ms, the baseline the target is set
// against). controls_ms is a bare window of the same kinds of control with their captions and
// nothing listed: the share of the ratio that is Qt's own controls rather than this window's
// work.
void BM_StartUp(benchmark::State& state) {
    StartFolder folder;
    QuietSink sink;
    Blueprint blueprint;
    {
        pennarow::frmEdit probe(sink);
        ShowAndPaint(probe);
        blueprint = BlueprintOf(probe);
    }
    Settle();

    double base = 0;
    double controls = 0;
    double window = 0;
    bool painted = true;
    const auto time = [&](double& total, auto&& make) {
        std::unique_ptr<QWidget> w;
        total += Seconds([&] {
            w = make();
            painted = ShowAndPaint(*w) && painted;
        });
        w.reset();
        Settle();
    };
    for (auto _ : state) {
        time(base, [&] { return Build(blueprint, blueprint.plain); });
        time(controls, [&] { return Build(blueprint, blueprint.controls); });
        time(window, [&] { return std::make_unique<pennarow::frmEdit>(sink); });
    }
    if (!painted)
        state.SkipWithError("a window was not painted");
    state.counters["widgets"] = static_cast<double>(blueprint.plain.size());
    state.counters["controls_ms"] = controls * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio_controls"] = window / controls;
    Report(state, base, window, 1.3);
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

// A folder of tracks (every tenth named .DAT) and as many other files again, for the listing.
class BigFolder {
public:
    BigFolder(int tracks, int others) {
        const fs::path root = path();
        for (int i = 0; i < tracks; ++i)
            std::ofstream(root / ("file" + std::to_string(i) + (i % 10 == 0 ? ".DAT" : ".dat")));
        for (int i = 0; i < others; ++i)
            std::ofstream(root / ("file" + std::to_string(i) + ".txt"));
    }
    fs::path path() const { return fs::path(dir_.path().toStdString()); }
    QString text() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Runs `work`, then the event loop until `widget` has been painted: what a person waits for.
template <class F> bool UntilPainted(QWidget& widget, F&& work) {
    PaintWatch watch;
    widget.installEventFilter(&watch);
    const bool done = work();
    QElapsedTimer deadline;
    deadline.start();
    while (!watch.painted && deadline.elapsed() < 5000)
        QCoreApplication::processEvents();
    widget.removeEventFilter(&watch);
    return done && watch.painted;
}

// Listing: File1 filled with the tracks of a big folder and painted, against QDir::entryList of
// the same folder with the same pattern and order. With `intoDir1`, the folder is opened as a
// double-click in Dir1 opens it: Dir1 and File1 both filled, until File1 is painted.
void ListFolder(benchmark::State& state, int tracks, int others, bool intoDir1) {
    StartFolder start;
    const BigFolder big(tracks, others);
    QuietSink sink;
    pennarow::frmEdit edit(sink);
    ShowAndPaint(edit);
    const fs::path small = fs::current_path();
    auto* file1 = edit.findChild<QAbstractItemView*>(QStringLiteral("File1"));

    double base = 0;
    double window = 0;
    qsizetype listed = 0;
    bool filled = file1 != nullptr;
    for (auto _ : state) {
        base += Seconds([&] {
            const QStringList names = QDir(big.text())
                                          .entryList({QStringLiteral("*.dat")}, QDir::Files,
                                                     QDir::Name | QDir::IgnoreCase);
            listed = names.size();
            benchmark::DoNotOptimize(names.constData());
        });
        if (!filled)
            break;
        window += Seconds([&] {
            filled = UntilPainted(*file1->viewport(), [&] {
                         return intoDir1 ? edit.setDirPath(big.path())
                                         : edit.setFileListFolder(big.path());
                     }) &&
                     filled;
        });
        filled = file1->model()->rowCount() == listed && filled;
        if (intoDir1)
            edit.setDirPath(small);
        else
            edit.setFileListFolder(small);
        Settle();
    }
    if (!filled || listed != tracks)
        state.SkipWithError("File1 did not list and paint the folder's tracks");
    Report(state, base, window, 1.0);
}

void BM_ListFolder(benchmark::State& state) {
    ListFolder(state, 10000, 10000, false);
}
void BM_ListFolder50k(benchmark::State& state) {
    ListFolder(state, 50000, 0, false);
}
void BM_OpenFolder50k(benchmark::State& state) {
    ListFolder(state, 50000, 0, true);
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolder50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFolder50k)->Unit(benchmark::kMillisecond);

// Click: a file selected in File1 until its fields stand in the boxes, against ReadTrackInfo of
// the same file alone. boxes_ms is the same values put straight into the same boxes, without a
// read: what the click costs beyond the read is mostly that.
void BM_FileClick(benchmark::State& state) {
    StartFolder start;
    QuietSink sink;
    pennarow::frmEdit edit(sink);
    ShowAndPaint(edit);
    const fs::path folder = fs::current_path();
    const fs::path name = "Track3.dat";
    const pennarow::ReadResult sample = pennarow::ReadTrackInfo(folder / name);
    std::vector<std::pair<QLineEdit*, QString>> lines;
    for (const auto& [box, value] :
         {std::pair{"txtPath", QString::fromStdString((folder / name).string())},
          {"txtName", QString::fromStdString(sample.info.Name)},
          {"txtCountry", QString::fromStdString(sample.info.Country)},
          {"lblAuthor", QString::fromStdString(sample.info.Author)},
          {"txtYear", QString::fromStdString(sample.info.Year)},
          {"txtEvent", QString::fromStdString(sample.info.Event)},
          {"txtLaps", QString::fromStdString(sample.info.Laps)},
          {"txtSlot", QString::fromStdString(sample.info.Slot)},
          {"txtWare", QString::fromStdString(sample.info.Tyre)},
          {"txtLength", QString::fromStdString(sample.info.LengthMeters)},
          {"txtRLap", QString::fromStdString(sample.info.LapRecord)},
          {"txtQLap", QString::fromStdString(sample.info.LapRecordQualify)}})
        lines.emplace_back(edit.findChild<QLineEdit*>(QLatin1String(box)), value);
    auto* txtMisc = edit.findChild<QPlainTextEdit*>(QStringLiteral("txtMisc"));
    const QString desc = QString::fromStdString(sample.info.Desc);
    auto* txtName = lines[1].first;

    double base = 0;
    double boxes = 0;
    double window = 0;
    bool read = txtMisc != nullptr;
    for (const auto& line : lines)
        read = read && line.first != nullptr;
    if (!read) {
        state.SkipWithError("the window lacks a box");
        return;
    }
    // Emptied behind the window's back, so that it sees no edit to ask about and the click
    // has to fill every box again.
    const auto clear = [&] {
        for (const auto& line : lines) {
            const QSignalBlocker quiet(line.first);
            line.first->clear();
        }
        const QSignalBlocker quiet(txtMisc);
        txtMisc->clear();
    };
    for (auto _ : state) {
        base += Seconds([&] {
            const pennarow::ReadResult result = pennarow::ReadTrackInfo(folder / name);
            read = result.outcome == pennarow::ReadOutcome::Supported && read;
            benchmark::DoNotOptimize(result.info.Name.data());
        });
        clear();
        boxes += Seconds([&] {
            for (const auto& [box, value] : lines)
                box->setText(value);
            txtMisc->setPlainText(desc);
        });
        clear();
        window += Seconds([&] { read = edit.selectTrackFile(name) && read; });
        read = txtName->text() == QStringLiteral("Track 3") && read;
    }
    if (!read)
        state.SkipWithError("the click did not fill the boxes");
    state.counters["boxes_ms"] = boxes * 1e3 / static_cast<double>(state.iterations());
    Report(state, base, window, 1.5);
}
BENCHMARK(BM_FileClick)->Unit(benchmark::kMicrosecond);

// Save: an edited Name saved from the window (the compare with the block the boxes came from,
// the lock, the journal entry and the write), against open, a 4000-byte pwrite, fsync and close
// of the same file. flushes is how many fsync and fdatasync calls one Save makes (target: 2,
// the journal's and the track's).
void BM_Save(benchmark::State& state) {
    StartFolder start;
    qputenv("XDG_STATE_HOME", QFile::encodeName(QDir::currentPath() + QStringLiteral("/state")));
    QuietSink sink;
    pennarow::frmEdit edit(sink);
    ShowAndPaint(edit);
    const fs::path file = fs::current_path() / "Track3.dat";
    auto* txtName = edit.findChild<QLineEdit*>(QStringLiteral("txtName"));
    auto* cmdSave = edit.findChild<QPushButton*>(QStringLiteral("cmdSave"));
    if (!edit.selectTrackFile("Track3.dat") || txtName == nullptr || cmdSave == nullptr) {
        state.SkipWithError("the window did not show the track");
        return;
    }
    std::string block = pennarow::ComposeBlock(pennarow::ReadTrackInfo(file).info);
    block.resize(pennarow::kBlockSize, '\0');

    // The first save makes the journal, and syncs its new folder entries once.
    txtName->setText(QStringLiteral("Warm"));
    cmdSave->click();
    txtName->setText(QStringLiteral("Track 3"));
    cmdSave->click();

    double base = 0;
    double window = 0;
    int saves = 0;
    bool written = true;
    const int flushesBefore = FlushCount();
    for (auto _ : state) {
        base += Seconds([&] {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            written = fd >= 0 && ::pwrite(fd, block.data(), block.size(), 0) ==
                                     static_cast<ssize_t>(block.size()) && written;
            written = RealFsync(fd) == 0 && written;
            ::close(fd);
        });
        // What the bare write put there is what the boxes came from, so Save asks nothing.
        txtName->setText(QStringLiteral("Saved %1").arg(++saves));
        const int flushes = FlushCount();
        window += Seconds([&] { cmdSave->click(); });
        written = FlushCount() - flushes <= 2 && written;
        written = pennarow::ReadTrackInfo(file).info.Name == "Saved " + std::to_string(saves) &&
                  written;
        txtName->setText(QStringLiteral("Track 3"));
        cmdSave->click();
        written = pennarow::ReadTrackInfo(file).info.Name == "Track 3" && written;
    }
    if (!written)
        state.SkipWithError("a save did not write, or flushed more than twice");
    state.counters["flushes"] =
        static_cast<double>(FlushCount() - flushesBefore) / (2.0 * static_cast<double>(saves));
    // Two flushes against the baseline's one: the time can come no nearer than that.
    Report(state, base, window, 2.0);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
