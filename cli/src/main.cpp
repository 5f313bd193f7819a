// pennarow-cli: shows and changes the info blocks of many track files from the command line.

#include "commands.h"
#include "output.h"
#include "platform.h"

#include <cstdio>

int main(int argc, char** argv) {
    pennarow::cli::StreamOutput out(stdout);
    pennarow::cli::StreamOutput err(stderr);
    return pennarow::cli::RunCli(pennarow::cli::CommandArguments(argc, argv), out, err);
}
