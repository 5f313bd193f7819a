#pragma once

// Files and waits for the launch tests, which watch a checker that runs on its own.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
