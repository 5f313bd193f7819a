// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs pennarow-cli's commands in this process and keeps what they wrote, for the command tests.

#include "commands.h"
#include "output.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pennarow::testing {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline CliRun Cli(const std::vector<std::string>& arguments) {
    cli::StringOutput out;
    cli::StringOutput err;
    CliRun run;
    run.status = cli::RunCli(arguments, out, err);
    run.out = out.text;
    run.err = err.text;
    return run;
}

// A path as the UTF-8 text a command line gives.
inline std::string Utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace pennarow::testing
