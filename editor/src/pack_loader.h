// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads every track file of a folder on a thread of its own, so that the window stays usable:
// the walk of `pennarow-cli show -r`, each file read as it is found. The tracks read so far are
// handed over on the window's thread in batches.

#include "pack_model.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pennarow {

class PackLoader final : public QObject {
    Q_OBJECT

public:
    explicit PackLoader(QObject* parent = nullptr);
    // Stops a load still running and waits for its thread.
    ~PackLoader() override;

    // Stops any load still running, then starts one. A subfolder that cannot be listed is a
    // track without fields, with its reason.
    void start(const std::filesystem::path& folder, bool recursive);
    // The load ends as soon as the file being read is done; tracks() and finished() follow.
    void cancel();
    bool running() const { return thread_.joinable(); }

signals:
    // Tracks read since the last batch, in the walk's order.
    void tracksRead(std::vector<PackTrack>& tracks);
    // How many files have been read so far.
    void progress(std::size_t read);
    // The load ended: every file read, cancelled, or `error` when the folder itself could not
    // be listed.
    void finished(bool cancelled, std::error_code error);

private:
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        std::atomic<bool> cut{false}; // the stop came before every file was read
        std::atomic<std::size_t> read{0};
        std::mutex mutex;
        std::vector<PackTrack> pending;
        std::error_code error;
    };
    static void Work(Shared& shared, std::filesystem::path folder, bool recursive);
    void poll();
    void join();

    std::unique_ptr<Shared> shared_;
    std::thread thread_;
    QTimer timer_;
};

} // namespace pennarow
