// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands' messages to standard error, and the progress line shown there when it is a
// terminal and the work runs past about a second.

#include "output.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pennarow::cli {

class Report {
public:
    // `total` is 0 when the number of files is not known ahead (a folder being walked).
    Report(Output& err, std::size_t total);
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    ~Report();

    // "pennarow-cli: FILE: reason", and counts the file as failed.
    void Fail(const std::filesystem::path& file, std::string_view reason);
    // A line of its own on standard error, not counted as a failure.
    void Note(std::string_view line);
    // One more file dealt with, done or failed.
    void Tick();

    bool anyFailed() const { return failed_ != 0; }
    int ExitStatus() const { return failed_ == 0 ? 0 : 1; }

private:
    void ClearProgress();

    Output& err_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
    bool shown_ = false;
    std::size_t width_ = 0;
};

} // namespace pennarow::cli
