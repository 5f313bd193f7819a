// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files and waits for the launch tests, which watch a checker that runs on its own.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

namespace pennarow::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One test's folders: a new one of its own, the program's folder somewhere below it and a
// folder for what the checker records.
struct LaunchFolders {
    std::filesystem::path root, app, records;
};

inline LaunchFolders MakeLaunchFolders(const std::filesystem::path& appBelowRoot) {
    LaunchFolders folders;
    std::random_device seed;
    do
        folders.root =
            std::filesystem::temp_directory_path() / ("pennarow-checker-" + std::to_string(seed()));
    while (!std::filesystem::create_directory(folders.root));
    folders.app = folders.root / appBelowRoot;
    folders.records = folders.root / "records";
    std::filesystem::create_directories(folders.app);
    std::filesystem::create_directories(folders.records);
    return folders;
}

// Wine starts the command interpreter and the checker far more slowly than a POSIX shell.
#ifdef _WIN32
inline constexpr std::chrono::milliseconds kRunBound{30000};
inline constexpr std::chrono::milliseconds kPollInterval{20};
#else
inline constexpr std::chrono::milliseconds kRunBound{10000};
inline constexpr std::chrono::milliseconds kPollInterval{10};
#endif

inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds bound = kRunBound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

} // namespace pennarow::testing
