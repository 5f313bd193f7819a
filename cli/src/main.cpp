// SPDX-License-Identifier: GPL-3.0-or-later
// pennarow-cli: shows and changes the info blocks of many track files from the command line.

#include "commands.h"
#include "output.h"
#include "platform.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A file size limit then fails the write with EFBIG, and the writer puts the old bytes
    // back, instead of killing the program part-way through a block.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    pennarow::cli::StreamOutput out(stdout);
    pennarow::cli::StreamOutput err(stderr);
    const int status = pennarow::cli::RunCli(pennarow::cli::CommandArguments(argc, argv), out, err);
    out.Flush();
    // A listing cut short by a full disk must not pass for a whole one.
    if (out.failed()) {
        err.Write("pennarow-cli: the output could not be written whole\n");
        return status == 0 ? 1 : status;
    }
    return status;
}
