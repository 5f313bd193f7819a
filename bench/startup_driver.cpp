// SPDX-License-Identifier: GPL-3.0-or-later
// Times whole processes, from their start until they end, taking turns so that every round
// meets the machine in the same mood: run by bench/startup.sh with PENNAROW_EXIT_WHEN_SHOWN
// set, so that each ends once its window has been painted.
// Usage: pennarow_bench_startup RUNS BASELINE PROGRAM [PROGRAM...]
// Prints each program's median, mean and fastest time, and its median against the baseline's.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Seconds from the spawn until the process has ended; negative when it failed.
double TimeOne(const std::string& program) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS BASELINE PROGRAM [PROGRAM...]\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::vector<std::string> programs(argv + 2, argv + argc);
    std::vector<std::vector<double>> times(programs.size());
    constexpr int kWarmUp = 5; // fills the disk cache; not counted
    for (int round = -kWarmUp; round < runs; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            // Every other round in the opposite order, so no program always follows another.
            const std::size_t i = round % 2 == 0 ? k : programs.size() - 1 - k;
            const double seconds = TimeOne(programs[i]);
            if (seconds < 0) {
                std::fprintf(stderr, "%s did not start and end cleanly\n", programs[i].c_str());
                return 1;
            }
            if (round >= 0)
                times[i].push_back(seconds);
        }
    }
    const double base = Median(times[0]);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const double mean =
            std::accumulate(times[i].begin(), times[i].end(), 0.0) / static_cast<double>(runs);
        std::printf("%-60s median %6.1f ms  mean %6.1f ms  fastest %6.1f ms  ratio %.2f\n",
                    programs[i].c_str(), Median(times[i]) * 1e3, mean * 1e3,
                    *std::min_element(times[i].begin(), times[i].end()) * 1e3,
                    Median(times[i]) / base);
    }
    return 0;
}
