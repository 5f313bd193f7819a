// Runs the real launch with /bin/sh and a stand-in checker that records what it received.

#include "launch_files.h"
#include "pennarow/checker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pennarow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ReadFile;
using testing::WaitFor;

// Sets the mode too, so that the umask does not decide it.
void WriteFile(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0644)) {
    testing::WriteFile(path, text);
    fs::permissions(path, perms);
}

// What a checker saw: the argument count, its folder and each argument, one per line.
std::string Record(const fs::path& folder, const std::vector<std::string>& args) {
    std::string text = std::to_string(args.size()) + "\n" + folder.string() + "\n";
    for (const std::string& arg : args)
        text += arg + "\n";
    return text;
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pennarow-checker-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        app_ = root_ / "app";
        records_ = root_ / "records";
        fs::create_directories(app_);
        fs::create_directories(records_);
    }
    void TearDown() override {
        // A script still running would write into the folder while it is removed.
        WaitFor([&] { return !fs::exists(copyWatched_); }, 5000ms);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Check.exe as a sh script that records what it received; extra runs before the record.
    void MakeStandIn(const std::string& extra = {}, const fs::path& where = {}) {
        const std::string rec = records_.string();
        WriteFile(where.empty() ? app_ / "Check.exe" : where,
                  "#!/bin/sh\n"
                  ": > '" +
                      rec + "/start.'$$\n" + extra +
                      "{ echo \"$#\"; pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                      rec +
                      "/tmp.'$$\n"
                      "mv '" +
                      rec + "/tmp.'$$ '" + rec + "/rec.'$$\n",
                  fs::perms(0755));
    }

    fs::path TrackFolder(const std::string& name) {
        const fs::path folder = root_ / name;
        fs::create_directories(folder);
        copyWatched_ = folder / "$$AA$$.exe";
        return folder;
    }

    std::multiset<std::string> Records(const std::string& prefix = "rec.") const {
        std::multiset<std::string> found;
        for (const auto& entry : fs::directory_iterator(records_))
            if (entry.path().filename().string().starts_with(prefix))
                found.insert(ReadFile(entry.path()));
        return found;
    }

    // Waits for count records and for the copy to be gone.
    void WaitForRun(const fs::path& folder, size_t count = 1) {
        EXPECT_TRUE(WaitFor([&] { return Records().size() >= count; })) << "checker did not run";
        EXPECT_TRUE(WaitFor([&] { return !fs::exists(fs::symlink_status(folder / "$$AA$$.exe")); }))
            << "copy left behind";
    }

    bool Pwned(const fs::path& folder) const {
        return fs::exists(folder / "pwned") || fs::exists(app_ / "pwned") ||
               fs::exists(root_ / "pwned") || fs::exists("/pwned") || fs::exists("pwned") ||
               fs::exists(fs::temp_directory_path() / "pwned");
    }

    fs::path root_, app_, records_, copyWatched_;
};

struct NameCase {
    const char* label;
    const char* folder;
    const char* file;
};

void PrintTo(const NameCase& nameCase, std::ostream* out) {
    *out << nameCase.label;
}

class NameTest : public LaunchTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, CheckerGetsTheNameAsOneArgumentInTheTrackFolder) {
    MakeStandIn();
    const fs::path folder = TrackFolder(GetParam().folder);
    const std::string name = GetParam().file;

    LaunchChecker(app_, folder, name);

    WaitForRun(folder);
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {name})});
    EXPECT_FALSE(Pwned(folder));
    EXPECT_TRUE(fs::is_regular_file(app_ / "Check2.bat"));
    EXPECT_EQ(ReadFile(app_ / "Check.exe").size(), fs::file_size(app_ / "Check.exe"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(NameCase{"Ordinary", "Tracks", "Oval.dat"},
                      NameCase{"Blanks", "ZQ3 Tracks", "my track 2.dat"},
                      NameCase{"SingleQuote", "it's here", "it's.dat"},
                      NameCase{"CommandSubstitution", "$(touch pwned)", "$(touch pwned).dat"},
                      NameCase{"Backticks", "`touch pwned`", "`touch pwned`.dat"},
                      NameCase{"Semicolon", "a; touch pwned", "a; touch pwned.dat"},
                      NameCase{"QuotesAroundCommands", "'$(touch pwned)'", "'; touch pwned; '.dat"},
                      NameCase{"LeadingDash", "-rf", "-rf.dat"},
                      NameCase{"Newline", "new\nline", "two\nlines.dat"},
                      NameCase{"Utf8Letters",
                               "Pist\xc3\xab \xc3\x9cnic\xc3\xb6"
                               "de",
                               "\xc3\x89t\xc3\xa9.dat"},
                      NameCase{"Latin1Bytes", "Latin1 \xe9", "\xe9t\xe9.dat"},
                      NameCase{"Dollars", "$$AA$$", "$$AA$$.dat"},
                      NameCase{"Backslashes", "back\\slash \\'", "\\'\\.dat"},
                      NameCase{"Glob", "*", "*.dat"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(LaunchTest, GuardCharacterCopiesWritesAndStartsNothing) {
    MakeStandIn();
    const std::string old = ": > '" + (root_ / "started").string() + "'\n";
    WriteFile(app_ / "Check2.bat", old);
    std::vector<fs::path> folders;
    for (char c : std::string("&|<>^%\"")) {
        const std::string special(1, c);
        const fs::path folder = TrackFolder("in folder " + special);
        folders.push_back(folder);
        LaunchChecker(app_, folder, "Oval.dat");
        folders.push_back(TrackFolder(std::string("in name ") + c));
        LaunchChecker(app_, folders.back(), "Oval" + special + ".dat");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const fs::path& folder : folders)
        EXPECT_TRUE(fs::is_empty(folder)) << folder;
    EXPECT_EQ(ReadFile(app_ / "Check2.bat"), old);
    EXPECT_FALSE(fs::exists(root_ / "started"));
    EXPECT_TRUE(Records("").empty());
}

TEST_F(LaunchTest, MissingCheckerLeavesOnlyTheScript) {
    const fs::path folder = TrackFolder("Tracks");
    WriteFile(folder / "Oval.dat", "track");

    LaunchChecker(app_, folder, "Oval.dat");

    EXPECT_TRUE(fs::is_regular_file(app_ / "Check2.bat"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::set<std::string> left;
    for (const fs::path& dir : {app_, folder})
        for (const auto& entry : fs::directory_iterator(dir))
            left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Check2.bat", "Oval.dat"}));
}

TEST_F(LaunchTest, LinksPlantedAtTheCopyAndTheScriptAreNotFollowed) {
    MakeStandIn();
    const fs::path folder = TrackFolder("Tracks");
    const fs::path victim = root_ / "victim";
    WriteFile(victim, "keep");
    fs::create_symlink(root_ / "made-through-link", folder / "$$AA$$.exe");
    fs::create_symlink(victim, app_ / "Check2.bat");

    LaunchChecker(app_, folder, "Oval.dat");

    WaitForRun(folder);
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_FALSE(fs::exists(root_ / "made-through-link"));
    EXPECT_FALSE(fs::is_symlink(app_ / "Check2.bat"));
}

TEST_F(LaunchTest, ReplacesAStaleCopy) {
    MakeStandIn();
    const fs::path folder = TrackFolder("Tracks");
    WriteFile(folder / "$$AA$$.exe", "#!/bin/sh\n: > '" + (root_ / "stale ran").string() + "'\n",
              fs::perms(0755));

    LaunchChecker(app_, folder, "Oval.dat");

    WaitForRun(folder);
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
    EXPECT_FALSE(fs::exists(root_ / "stale ran"));
}

TEST_F(LaunchTest, ScriptIsDetachedFromTheProgram) {
    // Each open descriptor of the checker and what it refers to, and its session.
    MakeStandIn("find /proc/$$/fd -mindepth 1 -printf '%f %l\\n' | sort > '" +
                (records_ / "fds").string() + "'\n" + "cut -d' ' -f6 /proc/$$/stat > '" +
                (records_ / "sid").string() + "'\n");
    const fs::path folder = TrackFolder("Tracks");
    int leak[2];
    ASSERT_EQ(::pipe(leak), 0);

    LaunchChecker(app_, folder, "Oval.dat");

    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child of the program is left";
    EXPECT_EQ(errno, ECHILD);
    WaitForRun(folder);
    ::close(leak[0]);
    ::close(leak[1]);
    // Besides the standard streams, the stand-in holds only its own script open.
    EXPECT_EQ(ReadFile(records_ / "fds"), "0 /dev/null\n1 /dev/null\n10 " +
                                              (folder / "$$AA$$.exe").string() + "\n2 /dev/null\n");
    EXPECT_NE(std::stol(ReadFile(records_ / "sid")), static_cast<long>(::getsid(0)));
}

TEST_F(LaunchTest, WindowsCheckerRunsThroughWineOnThePath) {
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    MakeStandIn({}, bin / "wine");
    WriteFile(app_ / "Check.exe", std::string("MZ\x90\0\3\0", 6), fs::perms(0755));
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    const fs::path folder = TrackFolder("Tracks");

    LaunchChecker(app_, folder, "it's.dat");

    ::setenv("PATH", oldPath.c_str(), 1);
    WaitForRun(folder);
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"./$$AA$$.exe", "it's.dat"})});
}

TEST_F(LaunchTest, SecondSaveWhileTheFirstCheckerRuns) {
    MakeStandIn("sleep 0.5\n");
    const fs::path folder = TrackFolder("Tracks");

    LaunchChecker(app_, folder, "one.dat");
    ASSERT_TRUE(WaitFor([&] { return !Records("start.").empty(); }));
    LaunchChecker(app_, folder, "two.dat");

    WaitForRun(folder, 2);
    EXPECT_EQ(Records(), (std::multiset<std::string>{Record(folder, {"one.dat"}),
                                                     Record(folder, {"two.dat"})}));
}

TEST_F(LaunchTest, TwoSavesAtOnce) {
    MakeStandIn("sleep 0.2\n");
    const fs::path first = TrackFolder("First");
    const fs::path second = TrackFolder("Second");

    for (const fs::path& folder : {first, first, second}) {
        LaunchChecker(app_, folder, "one.dat");
        LaunchChecker(app_, folder, "two.dat");
    }

    // The last save's check always runs; an earlier one may see the later script.
    EXPECT_TRUE(WaitFor([&] { return Records().count(Record(second, {"two.dat"})) > 0; }));
    WaitForRun(first);
    WaitForRun(second);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(fs::exists(fs::symlink_status(first / "$$AA$$.exe")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(second / "$$AA$$.exe")));
    for (const std::string& record : Records())
        EXPECT_TRUE(record == Record(first, {"one.dat"}) || record == Record(first, {"two.dat"}) ||
                    record == Record(second, {"one.dat"}) || record == Record(second, {"two.dat"}))
            << record;
}

TEST_F(LaunchTest, ExitRightAfterASaveLetsTheCheckerRun) {
    MakeStandIn();
    const fs::path folder = TrackFolder("Tracks");

    LaunchChecker(app_, folder, "Oval.dat");
    RemoveCheckerScript(app_);

    EXPECT_FALSE(fs::exists(app_ / "Check2.bat"));
    WaitForRun(folder);
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
}

TEST(RemoveCheckerScript, DeletesTheScriptAndIgnoresFailures) {
    const fs::path folder =
        fs::temp_directory_path() / ("pennarow-remove-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    WriteFile(folder / "Check2.bat", "x");
    RemoveCheckerScript(folder);
    EXPECT_FALSE(fs::exists(folder / "Check2.bat"));
    RemoveCheckerScript(folder);
    RemoveCheckerScript(folder / "missing");
    fs::remove_all(folder);
}

} // namespace
} // namespace pennarow
