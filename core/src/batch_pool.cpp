// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/batch_pool.h>

#include <algorithm>
#include <system_error>

namespace pennarow {

BatchPool::BatchPool(unsigned threads) {
    for (unsigned worker = 1; worker < threads; ++worker) {
        try {
            workers_.emplace_back([this, worker] { Serve(worker); });
        } catch (const std::system_error&) {
            break; // the threads there are do the work
        }
    }
}

BatchPool::~BatchPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

unsigned BatchPool::DefaultThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void BatchPool::Take(unsigned worker) {
    for (std::size_t item = next_++; item < count_; item = next_++)
        (*work_)(item, worker);
}

void BatchPool::Run(std::size_t count, const Work& work) {
    if (workers_.empty() || count < 2) {
        for (std::size_t item = 0; item < count; ++item)
            work(item, 0);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        work_ = &work;
        count_ = count;
        next_ = 0;
        busy_ = static_cast<unsigned>(workers_.size());
        ++generation_;
    }
    started_.notify_all();
    Take(0);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
}

void BatchPool::Serve(unsigned worker) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            started_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
        }
        Take(worker);
        const std::lock_guard lock(mutex_);
        if (--busy_ == 0)
            finished_.notify_one();
    }
}

} // namespace pennarow
