// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A few threads that share out the items of one batch at a time; the caller's thread takes part,
// and Run returns once every item is done, so that the caller can write the results in order.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pennarow {

class BatchPool {
public:
    using Work = std::function<void(std::size_t item, unsigned worker)>;

    // `threads` counts the caller's thread: 1 runs every batch on it alone.
    explicit BatchPool(unsigned threads);
    BatchPool(const BatchPool&) = delete;
    BatchPool& operator=(const BatchPool&) = delete;
    ~BatchPool();

    // The threads there are (fewer than asked for when the system gave no more), the caller's
    // included; `worker` runs from 0 to threads() - 1.
    unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Calls work(i, worker) for every i below `count`, spread over the threads.
    void Run(std::size_t count, const Work& work);

    // What -j 0 means: the cores there are, at most four (beyond that the disk, not the
    // processor, sets the pace).
    static unsigned DefaultThreads();

private:
    void Take(unsigned worker);
    void Serve(unsigned worker);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    const Work* work_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::uint64_t generation_ = 0;
    unsigned busy_ = 0;
    bool stopping_ = false;
};

} // namespace pennarow
