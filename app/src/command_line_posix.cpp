// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <cstdio>

namespace pennarow {

std::vector<NativeArgument> ProgramArguments(int argc, char** argv) {
    return std::vector<NativeArgument>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrintInformation(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void PrintError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace pennarow
