// SPDX-License-Identifier: GPL-3.0-or-later
// What pennarow makes of its command line before Qt starts.

#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennarow {
namespace {

std::vector<NativeArgument> Arguments(std::initializer_list<const char*> texts) {
    std::vector<NativeArgument> arguments;
    for (const char* text : texts)
        arguments.push_back(std::filesystem::path(text).native());
    return arguments;
}

std::vector<std::string> Paths(const CommandLine& line) {
    std::vector<std::string> paths;
    for (const auto& path : line.paths)
        paths.push_back(path.string());
    return paths;
}

TEST(CommandLine, HelpAndVersionWinWhereverTheyStand) {
    struct Case {
        std::initializer_list<const char*> arguments;
        StartAction action;
    };
    const Case cases[] = {
        {{"--help"}, StartAction::Help},
        {{"-h"}, StartAction::Help},
        {{"--help-all"}, StartAction::Help},
        {{"--version"}, StartAction::Version},
        {{"-v"}, StartAction::Version},
        {{"a.dat", "b.dat", "--help"}, StartAction::Help},
        {{"-platform", "offscreen", "--version"}, StartAction::Version},
        {{"--last", "-v"}, StartAction::Version},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(Arguments(c.arguments));
        EXPECT_EQ(line.action, c.action) << *c.arguments.begin();
    }
}

TEST(CommandLine, PathsAndQtOptions) {
    struct Case {
        std::initializer_list<const char*> arguments;
        std::vector<std::string> paths;
        bool last = false;
    };
    const Case cases[] = {
        {{}, {}},
        {{"Tracks/Monza.dat"}, {"Tracks/Monza.dat"}},
        {{"--last"}, {}, true},
        {{"--last", "Monza.dat"}, {"Monza.dat"}, true},
        // Qt's options and their values are Qt's, with one dash or two, the value apart or
        // after "=".
        {{"-platform", "offscreen", "-style=fusion", "Monza.dat"}, {"Monza.dat"}},
        {{"--style", "fusion", "-reverse", "Monza.dat"}, {"Monza.dat"}},
        {{"-qwindowgeometry", "400x300", "--widgetcount"}, {}},
        // A lone "-" is a name; after "--" everything is.
        {{"-"}, {"-"}},
        {{"--", "--help"}, {"--help"}},
        {{"--", "-platform"}, {"-platform"}},
        // "Open with" on several tracks names them all.
        {{"a.dat", "-reverse", "Tracks/b.dat", "c.dat"}, {"a.dat", "Tracks/b.dat", "c.dat"}},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(Arguments(c.arguments));
        ASSERT_EQ(line.action, StartAction::Run);
        EXPECT_EQ(Paths(line), c.paths);
        EXPECT_EQ(line.last, c.last);
        EXPECT_FALSE(line.table);
    }
    // The table, on the folder named before or after the option, or on none.
    for (const auto& arguments : {Arguments({"--table", "Tracks"}), Arguments({"Tracks", "--table"})}) {
        const CommandLine line = ParseCommandLine(arguments);
        ASSERT_EQ(line.action, StartAction::Run);
        EXPECT_TRUE(line.table);
        EXPECT_EQ(Paths(line), std::vector<std::string>{"Tracks"});
    }
    EXPECT_TRUE(ParseCommandLine(Arguments({"--table"})).table);
}

TEST(CommandLine, MistakesEndWithTheDocumentedStatus) {
    struct Case {
        std::initializer_list<const char*> arguments;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, 1, "pennarow: unknown option --bogus; see pennarow --help"},
        {{"-x", "Monza.dat"}, 1, "pennarow: unknown option -x; see pennarow --help"},
        {{"-platform"}, 1, "pennarow: the option -platform needs a value; see pennarow --help"},
        {{"--table", "a", "b"}, 2, "pennarow: give one folder at most with --table; see pennarow --help"},
        // What a terminal would act on never reaches it.
        {{"--\x1b[2Jx"}, 1, "pennarow: unknown option --?[2Jx; see pennarow --help"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(Arguments(c.arguments));
        ASSERT_EQ(line.action, StartAction::Error);
        EXPECT_EQ(line.exitStatus, c.status);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = HelpText();
    for (const char* option : {"--help", "--version", "--last", "--table", "FILE|FOLDER",
                               "-platform"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(VersionText().rfind("Pennarow ", 0), 0u);
}

} // namespace
} // namespace pennarow
