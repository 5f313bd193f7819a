// SPDX-License-Identifier: GPL-3.0-or-later
#include "report.h"

#include "platform.h"

#include <pennarow/format.h>

namespace pennarow::cli {

namespace {
constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(200);
} // namespace

Report::Report(Output& err, std::size_t total)
    : err_(err), total_(total), start_(std::chrono::steady_clock::now()) {}

Report::~Report() {
    ClearProgress();
    err_.Flush();
}

void Report::Fail(const std::filesystem::path& file, std::string_view reason) {
    ++failed_;
    // A name can hold anything but "/" and NUL; escaped, it can neither fake a line nor drive
    // the terminal.
    Note("pennarow-cli: " + EscapeControls(DisplayPath(file)) + ": " + std::string(reason));
}

void Report::Note(std::string_view line) {
    ClearProgress();
    err_.Write(line);
    err_.Write("\n");
    err_.Flush();
}

void Report::Tick() {
    ++done_;
    if (!err_.IsTerminal())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kQuietTime || (shown_ && now - lastShown_ < kRefresh))
        return;
    lastShown_ = now;
    shown_ = true;
    std::string line(1, '\r');
    line += std::to_string(done_);
    if (total_ != 0) {
        line += " of ";
        line += std::to_string(total_);
    }
    line += " files";
    width_ = line.size();
    err_.Write(line);
    err_.Flush();
}

void Report::ClearProgress() {
    if (!shown_)
        return;
    shown_ = false;
    // Spaces rather than an erase sequence, which not every Windows console understands.
    std::string blank(width_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    err_.Write(blank);
    err_.Flush();
}

} // namespace pennarow::cli
