// SPDX-License-Identifier: GPL-3.0-or-later
// The pack window against bare baselines, in one run (QT_QPA_PLATFORM=offscreen):
//   loading N track files into the shown table, until the last row is in, against
//   `pennarow-cli show --json` of the same folder to /dev/null (target: at most 1.5 times);
//   sorting R rows by Laps, against a bare std::stable_sort of R numbers (target: 100 ms);
//   Ctrl+Enter into F selected rows of the shown table, against assigning F strings (target:
//   200 ms);
//   the heap the model takes for R tracks, against the bytes of their blocks (target: at most
//   3 times).
// Usage: pennarow_bench_pack --cli PATH [--dir DIR] [--files N] [--rows R] [--fill F]
//                            [--rounds K]
// The track files go into DIR (default /dev/shm, so that they are in memory); the sorted and
// measured rows are made in memory.

#include "pack_model.h"

#include <pennarow/info_block.h>
#include <pennarow/message_sink.h>
#include <pennarow/pack_window.h>
#include <pennarow/track_file.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string cli;
    fs::path dir = "/dev/shm";
    std::size_t files = 10000;
    std::size_t rows = 50000;
    std::size_t fill = 10000;
    int rounds = 5;
};

class QuietSink final : public pennarow::MessageSink {
public:
    void show(QWidget*, pennarow::MessageIcon, const QString&) override {}
    pennarow::Answer ask(QWidget*, pennarow::MessageIcon, const QString&,
                         const std::vector<pennarow::Answer>&) override {
        return pennarow::Answer::Cancel;
    }
};

class NoChecker final : public pennarow::CheckerLauncher {
public:
    QString launch(const fs::path&, const fs::path&, const fs::path&) override { return {}; }
    void removeScript(const fs::path&) override {}
};

pennarow::TrackInfo Info(std::size_t i) {
    return {.Name = "Track " + std::to_string(i),
            .Country = "Italy",
            .Author = "A. Builder",
            .Year = "1998",
            .Event = "F1",
            .Desc = "Fast and flat, with one slow hairpin at the end of the lap.",
            .Laps = std::to_string(3 + (i * 7919) % 124),
            .Slot = std::to_string(i % 40),
            .Tyre = "20000",
            .LengthMeters = "5793",
            .LapRecord = "1:21.046",
            .LapRecordQualify = "1:19.525"};
}

std::vector<pennarow::PackTrack> Tracks(std::size_t count) {
    std::vector<pennarow::PackTrack> tracks;
    tracks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        pennarow::PackTrack track;
        track.file = "track" + std::to_string(i) + ".dat";
        track.outcome = pennarow::ReadOutcome::Supported;
        track.fields = pennarow::PackedFields(Info(i));
        tracks.push_back(std::move(track));
    }
    return tracks;
}

template <class F> double Seconds(F&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs a program with its output to /dev/null and waits; its wall-clock time.
double Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

void MakeFolder(const fs::path& folder, std::size_t files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (std::size_t i = 0; i < files; ++i) {
        std::string bytes = pennarow::ComposeBlock(Info(i));
        bytes.resize(pennarow::kBlockSize + 3000, '\0');
        std::ofstream(folder / ("track" + std::to_string(i) + ".dat"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

void Row(const char* what, double base, double mine, const char* target) {
    std::printf("%-58s %10.2f %10.2f %7.2f   %s\n", what, base * 1e3, mine * 1e3,
                base > 0 ? mine / base : 0, target);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--cli")
            o.cli = value;
        else if (name == "--dir")
            o.dir = value;
        else if (name == "--files")
            o.files = std::stoul(value);
        else if (name == "--rows")
            o.rows = std::stoul(value);
        else if (name == "--fill")
            o.fill = std::stoul(value);
        else if (name == "--rounds")
            o.rounds = std::stoi(value);
    }
    if (o.cli.empty()) {
        std::fprintf(stderr, "usage: %s --cli PATH [--dir DIR] [--files N] [--rows R] "
                             "[--fill F] [--rounds K]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QuietSink sink;
    NoChecker checker;
    const fs::path folder = o.dir / ("pennarow-pack-bench-" + std::to_string(getpid()));
    MakeFolder(folder, o.files);

    std::printf("%-58s %10s %10s %7s   %s\n", "", "base ms", "table ms", "ratio", "target");

    // Loading, alternately with the command line, from a warm page cache.
    std::vector<double> cli;
    std::vector<double> table;
    Spawn({o.cli, "show", "--json", folder.string()});
    for (int round = 0; round < o.rounds; ++round) {
        cli.push_back(Spawn({o.cli, "show", "--json", folder.string()}));
        pennarow::PackWindow window(sink, checker);
        window.show();
        QSignalSpy loaded(&window, &pennarow::PackWindow::loaded);
        table.push_back(Seconds([&] {
            window.openFolder(folder);
            loaded.wait(600000);
            QCoreApplication::processEvents();
        }));
        if (window.model().trackCount() != o.files)
            std::fprintf(stderr, "loaded %zu of %zu tracks\n", window.model().trackCount(), o.files);
    }
    const std::string loadWhat = "load " + std::to_string(o.files) + " tracks vs show --json";
    Row(loadWhat.c_str(), Median(cli), Median(table), "ratio <= 1.5");

    // Sorting by Laps: the model's whole sort, against sorting the bare numbers.
    std::vector<double> bare;
    std::vector<double> sorts;
    for (int round = 0; round < o.rounds; ++round) {
        pennarow::PackModel model;
        model.append(Tracks(o.rows));
        std::vector<double> laps;
        for (std::size_t i = 0; i < o.rows; ++i)
            laps.push_back(std::stod(Info(i).Laps));
        bare.push_back(Seconds([&] { std::stable_sort(laps.begin(), laps.end()); }));
        sorts.push_back(Seconds(
            [&] { model.sort(pennarow::PackModel::FieldColumn(pennarow::Field::Laps)); }));
    }
    const std::string sortWhat = "sort " + std::to_string(o.rows) + " rows by Laps";
    Row(sortWhat.c_str(), Median(bare), Median(sorts), "<= 100 ms");

    // Ctrl+Enter into the selected rows of the shown table, repainted.
    std::vector<double> assign;
    std::vector<double> fills;
    for (int round = 0; round < o.rounds; ++round) {
        pennarow::PackWindow window(sink, checker);
        window.model().append(Tracks(o.fill));
        window.show();
        QCoreApplication::processEvents();
        auto* view = window.findChild<QTableView*>(QStringLiteral("tblTracks"));
        const int author = pennarow::PackModel::FieldColumn(pennarow::Field::Author);
        view->selectColumn(author);
        std::vector<QString> cells(o.fill);
        const QString value = QStringLiteral("B. Builder");
        assign.push_back(Seconds([&] {
            for (QString& cell : cells)
                cell = value;
        }));
        // The value typed into the current cell's editor, then Ctrl+Enter.
        const QModelIndex first = window.model().index(0, author);
        view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        view->edit(first);
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(first));
        if (editor == nullptr) {
            std::fprintf(stderr, "no cell editor\n");
            return 1;
        }
        editor->setText(value);
        fills.push_back(Seconds([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
            QApplication::sendEvent(editor, &press);
            QCoreApplication::processEvents();
        }));
        if (window.model().editedTrackCount() != o.fill)
            std::fprintf(stderr, "filled %zu of %zu rows\n", window.model().editedTrackCount(), o.fill);
    }
    const std::string fillWhat = "Ctrl+Enter into " + std::to_string(o.fill) + " rows";
    Row(fillWhat.c_str(), Median(assign), Median(fills), "<= 200 ms");

    // The heap for the rows, against the bytes of their blocks.
    {
        std::size_t blockBytes = 0;
        for (std::size_t i = 0; i < o.rows; ++i)
            blockBytes += pennarow::ComposeBlock(Info(i)).size();
        const std::size_t before = mallinfo2().uordblks;
        auto model = std::make_unique<pennarow::PackModel>();
        {
            std::vector<pennarow::PackTrack> tracks = Tracks(o.rows);
            model->append(std::move(tracks));
        }
        const std::size_t after = mallinfo2().uordblks;
        const double used = static_cast<double>(after - before);
        std::printf("heap for %zu rows: %.1f MB; their blocks %.1f MB (%.2f times), "
                    "as 4000-byte blocks %.1f MB (%.2f times); target: at most 3 times\n",
                    o.rows, used / 1e6, static_cast<double>(blockBytes) / 1e6,
                    used / static_cast<double>(blockBytes),
                    static_cast<double>(o.rows * pennarow::kBlockSize) / 1e6,
                    used / static_cast<double>(o.rows * pennarow::kBlockSize));
    }
    fs::remove_all(folder);
    return 0;
}
