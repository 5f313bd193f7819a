// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real launch with /bin/sh and a stand-in checker that records what it received, also
// against another local user who plants programs and links and races the launch.

#include "launch_files.h"
#include "pennarow/checker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pennarow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ReadFile;
using testing::WaitFor;

// The user who saves in the tests that switch users, and the other user who attacks.
constexpr uid_t kSaver = 65533;
constexpr uid_t kOther = 65534;

// Sets the mode too, so that the umask does not decide it.
void WriteFile(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0644)) {
    testing::WriteFile(path, text);
    fs::permissions(path, perms);
}

void Own(const fs::path& path, uid_t user) {
    ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
}

// What a checker saw: the argument count, its folder and each argument, one per line.
std::string Record(const fs::path& folder, const std::vector<std::string>& args) {
    std::string text = std::to_string(args.size()) + "\n" + folder.string() + "\n";
    for (const std::string& arg : args)
        text += arg + "\n";
    return text;
}

// A program another user plants: it leaves a mark when it runs.
std::string Planted(const fs::path& mark) {
    return "#!/bin/sh\n: > '" + mark.string() + "'\n";
}

// Runs a launch in a child process, as `user` when given, and gives its outcome.
LaunchOutcome LaunchInChild(const std::function<LaunchOutcome()>& launch,
                            uid_t user = static_cast<uid_t>(-1)) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (user != static_cast<uid_t>(-1) &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
             ::setresuid(user, user, user) != 0))
            _exit(99);
        _exit(static_cast<int>(launch()));
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 99)
        ADD_FAILURE() << "the launch's process failed";
    return static_cast<LaunchOutcome>(WEXITSTATUS(status));
}

// Another user's loop, run by setpriv as that user until it is stopped.
class OtherUsersLoop {
public:
    explicit OtherUsersLoop(const std::string& loop) {
        std::string user = std::to_string(kOther);
        std::vector<std::string> args = {"/usr/bin/setpriv",
                                         "--reuid=" + user,
                                         "--regid=" + user,
                                         "--clear-groups",
                                         "/bin/sh",
                                         "-c",
                                         loop};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    OtherUsersLoop(const OtherUsersLoop&) = delete;
    OtherUsersLoop& operator=(const OtherUsersLoop&) = delete;
    ~OtherUsersLoop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Every folder from the root down to `folder` lets other users pass through it. A chroot made
// in a private folder of root's lets no other user reach anything.
bool OthersCanReach(const fs::path& folder) {
    for (fs::path at = folder;; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
        if (at == at.parent_path())
            return true;
    }
}

bool CanSwitchUsers() {
    return ::geteuid() == 0 && fs::exists("/usr/bin/setpriv") &&
           OthersCanReach(fs::temp_directory_path());
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const testing::LaunchFolders folders = testing::MakeLaunchFolders("app");
        root_ = folders.root;
        app_ = folders.app;
        records_ = folders.records;
        fs::permissions(app_, fs::perms(0700));
        // Another user may look into the tests' folders but not change them.
        fs::permissions(root_, fs::perms(0755));
        fs::permissions(records_, fs::perms(0777));
        // Where else a checker or a script could go: nowhere, unless a test says so.
        Environment("XDG_DATA_HOME", (root_ / "data").string());
        Environment("XDG_RUNTIME_DIR", {});
    }
    void TearDown() override {
        // A script still running would write into the folder while it is removed.
        WaitFor([&] { return Leftovers().empty(); }, 5000ms);
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Sets a variable for this test only; an empty value unsets it.
    void Environment(const std::string& name, const std::string& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    // Check.exe as a sh script that records what it received; extra runs before the record.
    void MakeStandIn(const std::string& extra = {}, const fs::path& where = {},
                     fs::perms perms = fs::perms(0755)) {
        const std::string rec = records_.string();
        WriteFile(where.empty() ? app_ / "Check.exe" : where,
                  "#!/bin/sh\n"
                  ": > '" +
                      rec + "/start.'$$\n" + extra +
                      "{ echo \"$#\"; pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
                      "> '" +
                      rec +
                      "/tmp.'$$\n"
                      "mv '" +
                      rec + "/tmp.'$$ '" + rec + "/rec.'$$\n",
                  perms);
    }

    fs::path TrackFolder(const std::string& name) {
        const fs::path folder = root_ / name;
        fs::create_directories(folder);
        return folder;
    }

    std::multiset<std::string> Records(const std::string& prefix = "rec.") const {
        std::multiset<std::string> found;
        for (const auto& entry : fs::directory_iterator(records_))
            if (entry.path().filename().string().starts_with(prefix))
                found.insert(ReadFile(entry.path()));
        return found;
    }

    // The folders of saves whose copy is still there, in every folder a copy can go to.
    std::vector<fs::path> Leftovers() const {
        std::vector<fs::path> left;
        for (const fs::path& folder :
             {app_, root_ / "run" / "pennarow", root_ / "data" / "pennarow"}) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (entry.path().filename().string().starts_with(".Check."))
                    left.push_back(entry.path());
        }
        return left;
    }

    // Waits for count records and for every copy to be gone.
    void WaitForRun(size_t count = 1) {
        EXPECT_TRUE(WaitFor([&] { return Records().size() >= count; })) << "checker did not run";
        EXPECT_TRUE(WaitFor([&] { return Leftovers().empty(); })) << "copy left behind";
    }

    bool Pwned(const fs::path& folder) const {
        return fs::exists(folder / "pwned") || fs::exists(app_ / "pwned") ||
               fs::exists(root_ / "pwned") || fs::exists("/pwned") || fs::exists("pwned") ||
               fs::exists(fs::temp_directory_path() / "pwned");
    }

    // Every name in a folder, for "nothing else was written".
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path root_, app_, records_;
    std::map<std::string, std::optional<std::string>> saved_;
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

    EXPECT_EQ(LaunchChecker(app_, folder, name).outcome, LaunchOutcome::Started);

    WaitForRun();
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {name})});
    EXPECT_FALSE(Pwned(folder));
    EXPECT_TRUE(fs::is_regular_file(app_ / "Check2.bat"));
    EXPECT_TRUE(fs::is_empty(folder)) << "something was written beside the track";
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
                      NameCase{"Glob", "*", "*.dat"},
                      NameCase{"InterpreterCharacters", "a&b|c<d>e^f%g\"h", "a&b|c<d>e^f%g\"h.dat"},
                      NameCase{"Redirection", "x >pwned", "y >pwned <z.dat"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// A $$AA$$.exe planted beside the track by another user runs in no case: not when there is no
// checker to copy, nor when the copy cannot be made, nor when the saver cannot remove it.
struct PlantedCase {
    const char* label;
    // Sets up the program's folder and the track folder; runs as root.
    void (*prepare)(LaunchTest& test, const fs::path& app, const fs::path& folder);
    LaunchOutcome outcome;
    bool asAnotherUser = false;   // the save runs as kSaver, the plant is kOther's
    rlim_t fileSizeLimit = 0;     // for the save, when not 0
    bool killedByTheLimit = true; // SIGXFSZ as it is by default
};

void PrintTo(const PlantedCase& plantedCase, std::ostream* out) {
    *out << plantedCase.label;
}

class PlantedCopy : public LaunchTest, public ::testing::WithParamInterface<PlantedCase> {
public:
    using LaunchTest::MakeStandIn;
};

TEST_P(PlantedCopy, NeverRuns) {
    const PlantedCase& c = GetParam();
    if (c.asAnotherUser && !CanSwitchUsers())
        GTEST_SKIP() << "switching users needs root, setpriv and a temporary folder other users "
                        "can reach";
    const fs::path folder = TrackFolder("Tracks");
    WriteFile(folder / "Oval.dat", "track");
    const std::string plant = Planted(root_ / "pwned");
    WriteFile(folder / "$$AA$$.exe", plant, fs::perms(0755));
    Own(folder / "$$AA$$.exe", kOther);
    c.prepare(*this, app_, folder);
    if (c.asAnotherUser)
        Own(app_, kSaver);
    const std::set<std::string> appBefore = Names(app_);

    const LaunchOutcome outcome = LaunchInChild(
        [&] {
            if (c.fileSizeLimit != 0) {
                if (!c.killedByTheLimit)
                    std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            return LaunchChecker(app_, folder, "Oval.dat").outcome;
        },
        c.asAnotherUser ? kSaver : static_cast<uid_t>(-1));

    EXPECT_EQ(outcome, c.outcome);
    if (c.outcome == LaunchOutcome::Started) {
        WaitForRun();
        EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
    } else {
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(Records().empty());
        EXPECT_EQ(Names(app_), appBefore) << "a script or a copy was left";
    }
    EXPECT_FALSE(Pwned(folder));
    EXPECT_EQ(ReadFile(folder / "$$AA$$.exe"), plant) << "another user's file was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedCopy,
    ::testing::Values(PlantedCase{"NoChecker", [](LaunchTest&, const fs::path&, const fs::path&) {},
                                  LaunchOutcome::NoChecker},
                      PlantedCase{"CheckerIsAFolder",
                                  [](LaunchTest&, const fs::path& app, const fs::path&) {
                                      fs::create_directory(app / "Check.exe");
                                  },
                                  LaunchOutcome::CheckerRefused},
                      PlantedCase{"CopyCannotBeMade",
                                  [](LaunchTest& test, const fs::path&, const fs::path&) {
                                      static_cast<PlantedCopy&>(test).MakeStandIn();
                                  },
                                  LaunchOutcome::CopyFailed, false, 16, false},
                      PlantedCase{"SizeLimitThatWouldEndTheProgram",
                                  [](LaunchTest& test, const fs::path&, const fs::path&) {
                                      static_cast<PlantedCopy&>(test).MakeStandIn();
                                  },
                                  LaunchOutcome::CopyFailed, false, 16},
                      PlantedCase{"CheckerTooBigToCopy",
                                  [](LaunchTest& test, const fs::path& app, const fs::path&) {
                                      static_cast<PlantedCopy&>(test).MakeStandIn("exit 0\n");
                                      fs::resize_file(app / "Check.exe", (rlim_t{1} << 30));
                                  },
                                  LaunchOutcome::CheckerRefused},
                      PlantedCase{"StickyFolder",
                                  [](LaunchTest& test, const fs::path&, const fs::path& folder) {
                                      static_cast<PlantedCopy&>(test).MakeStandIn();
                                      fs::permissions(folder, fs::perms(01777));
                                  },
                                  LaunchOutcome::Started, true},
                      PlantedCase{"OtherUsersFolder",
                                  [](LaunchTest& test, const fs::path&, const fs::path& folder) {
                                      static_cast<PlantedCopy&>(test).MakeStandIn();
                                      Own(folder, kOther);
                                      fs::permissions(folder, fs::perms(0755));
                                  },
                                  LaunchOutcome::Started, true}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) {
        return std::string(info.param.label);
    });

// Another user who may write the track folder renames a program of theirs over $$AA$$.exe as
// fast as they can, hoping to be run in place of the copy.
TEST_F(LaunchTest, RenameRaceInASharedFolderNeverRunsTheirProgram) {
    if (!CanSwitchUsers())
        GTEST_SKIP() << "switching users needs root, setpriv and a temporary folder other users "
                        "can reach";
    MakeStandIn();
    const fs::path folder = TrackFolder("Shared");
    Own(folder, 0);
    ASSERT_EQ(::chown(folder.c_str(), 0, kOther), 0);
    fs::permissions(folder, fs::perms(0775));
    const fs::path program = root_ / "their program";
    WriteFile(program, Planted(root_ / "pwned"), fs::perms(0755));
    const fs::path spare = folder / "spare";
    const OtherUsersLoop watcher("while :; do cp '" + program.string() + "' '" + spare.string() +
                                 "'; mv -f '" + spare.string() + "' '" +
                                 (folder / "$$AA$$.exe").string() + "'; done");
    ASSERT_TRUE(watcher.running());

    constexpr int kSaves = 200;
    for (int i = 0; i < kSaves; ++i)
        LaunchChecker(app_, folder, "Oval.dat");

    WaitForRun(kSaves);
    EXPECT_EQ(Records().size(), static_cast<size_t>(kSaves));
    EXPECT_FALSE(Pwned(folder));
}

// Someone who may write the folder above the track folder swaps it for a link to a folder of
// theirs once the save has started the script: the checker runs in the real folder or not at all.
TEST_F(LaunchTest, TrackFolderSwappedForALinkNeverRunsTheCheckerElsewhere) {
    MakeStandIn();
    const fs::path parent = TrackFolder("Parent");
    const fs::path folder = TrackFolder("Parent/Tracks");
    const fs::path theirs = TrackFolder("Theirs");
    WriteFile(theirs / "Oval.dat", "theirs");

    for (int round = 0; round < 100; ++round) {
        LaunchChecker(app_, folder, "Oval.dat");
        fs::rename(folder, parent / "real");
        fs::create_symlink(theirs, folder);
        ASSERT_TRUE(WaitFor([&] { return Leftovers().empty(); })) << "copy left behind";
        fs::remove(folder);
        fs::rename(parent / "real", folder);
    }

    // The real folder, under either of its names.
    for (const std::string& record : Records())
        EXPECT_TRUE(record == Record(folder, {"Oval.dat"}) ||
                    record == Record(parent / "real", {"Oval.dat"}))
            << record;
}

// With a relative or empty PATH entry, sh would look for rm and the rest in the track folder.
struct PathCase {
    const char* label;
    const char* path;
};

void PrintTo(const PathCase& pathCase, std::ostream* out) {
    *out << pathCase.label;
}

class PathEntries : public LaunchTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathEntries, NoCommandIsFoundThroughThem) {
    MakeStandIn();
    const fs::path folder = TrackFolder("Tracks");
    fs::create_directories(folder / "relative");
    for (const char* command : {"rm", "rmdir", "test", "[", "wine", "sh"}) {
        WriteFile(folder / command, Planted(root_ / "pwned"), fs::perms(0755));
        WriteFile(folder / "relative" / command, Planted(root_ / "pwned"), fs::perms(0755));
    }
    Environment("PATH", GetParam().path);

    LaunchChecker(app_, folder, "Oval.dat");

    WaitForRun();
    EXPECT_FALSE(Pwned(folder));
}

INSTANTIATE_TEST_SUITE_P(Path, PathEntries,
                         ::testing::Values(PathCase{"EmptyFirst", ":/usr/bin:/bin"},
                                           PathCase{"EmptyLast", "/usr/bin:/bin:"},
                                           PathCase{"EmptyBetween", "/usr/bin::/bin"},
                                           PathCase{"Dot", ".:/usr/bin:/bin"},
                                           PathCase{"Relative", "relative:/usr/bin:/bin"}),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.label);
                         });

// Two instances of the program, each saving at the same moment: every save's checker runs once.
TEST_F(LaunchTest, TwoInstancesSavingAtOnceEachCheckOnce) {
    MakeStandIn();
    const fs::path folder = TrackFolder("Tracks");
    constexpr int kRounds = 100;
    std::multiset<std::string> expected;
    for (int round = 0; round < kRounds; ++round) {
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> instances;
        for (const char* which : {"a", "b"}) {
            const std::string name = std::to_string(round) + which + ".dat";
            expected.insert(Record(folder, {name}));
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                char byte;
                static_cast<void>(::read(go[0], &byte, 1));
                LaunchChecker(app_, folder, name);
                _exit(0);
            }
            instances.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]); // both start now
        for (const pid_t child : instances)
            ::waitpid(child, nullptr, 0);
    }

    WaitForRun(expected.size());
    std::this_thread::sleep_for(200ms);
    const std::multiset<std::string> records = Records();
    for (const std::string& record : expected)
        EXPECT_EQ(records.count(record), 1u) << record;
    EXPECT_EQ(records.size(), expected.size());
}

// Program folders the saver cannot write: nothing is copied or written anywhere, unless there is
// a runtime folder of theirs, which then takes the copy and the script.
TEST_F(LaunchTest, UnwritableProgramFolderLeavesNoCopy) {
    if (!CanSwitchUsers())
        GTEST_SKIP() << "switching users needs root, setpriv and a temporary folder other users "
                        "can reach";
    MakeStandIn();
    fs::permissions(app_, fs::perms(0755));
    const fs::path folder = TrackFolder("Tracks");
    Own(folder, kSaver);
    WriteFile(folder / "Oval.dat", "track");
    Own(folder / "Oval.dat", kSaver);

    EXPECT_EQ(
        LaunchInChild([&] { return LaunchChecker(app_, folder, "Oval.dat").outcome; }, kSaver),
        LaunchOutcome::NoWorkFolder);

    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(Names(folder), std::set<std::string>{"Oval.dat"});
    EXPECT_EQ(Names(app_), std::set<std::string>{"Check.exe"});

    const fs::path run = TrackFolder("run");
    Own(run, kSaver);
    fs::permissions(run, fs::perms(0700));
    Environment("XDG_RUNTIME_DIR", run.string());
    EXPECT_EQ(
        LaunchInChild([&] { return LaunchChecker(app_, folder, "Oval.dat").outcome; }, kSaver),
        LaunchOutcome::Started);

    WaitForRun();
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
    EXPECT_TRUE(fs::is_regular_file(run / "pennarow" / "Check2.bat"));
    EXPECT_EQ(Names(folder), std::set<std::string>{"Oval.dat"});
}

struct ModeCase {
    const char* label;
    unsigned checkerMode;
    unsigned umask;
    bool windows;         // starts with MZ, so it runs through wine
    const char* copyMode; // as stat prints it; null when the checker must not run
};

void PrintTo(const ModeCase& modeCase, std::ostream* out) {
    *out << modeCase.label;
}

class CopyMode : public LaunchTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CopyMode, IsTheCheckersLessTheUmask) {
    const ModeCase& c = GetParam();
    const std::string mode = "stat -c %a \"$0\" > '" + (records_ / "mode").string() + "'\n";
    const fs::path folder = TrackFolder("Tracks");
    if (c.windows) {
        // A wine of our own that records the mode of the program it is given.
        const fs::path bin = TrackFolder("bin");
        MakeStandIn("stat -c %a \"$1\" > '" + (records_ / "mode").string() + "'\n", bin / "wine");
        Environment("PATH", bin.string() + ":/usr/bin:/bin");
        WriteFile(app_ / "Check.exe", std::string("MZ\x90\0\3\0", 6), fs::perms(c.checkerMode));
    } else {
        MakeStandIn(mode, {}, fs::perms(c.checkerMode));
    }
    const mode_t old = ::umask(c.umask);
    LaunchChecker(app_, folder, "Oval.dat");
    ::umask(old);

    if (c.copyMode == nullptr) {
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(Records().empty());
        EXPECT_EQ(Names(app_), std::set<std::string>{"Check.exe"});
        return;
    }
    WaitForRun();
    EXPECT_EQ(ReadFile(records_ / "mode"), std::string(c.copyMode) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CopyMode,
    ::testing::Values(ModeCase{"Executable", 0755, 022, false, "755"},
                      ModeCase{"PrivateUmask", 0755, 077, false, "700"},
                      ModeCase{"OwnerOnly", 0700, 022, false, "700"},
                      ModeCase{"SetUserBitDropped", 04755, 022, false, "755"},
                      ModeCase{"NativeNotExecutableIsNotRun", 0644, 022, false, nullptr},
                      ModeCase{"WindowsCheckerNeedsNoExecuteBit", 0644, 022, true, "644"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.label); });

// A sparse checker is copied without filling its holes.
TEST_F(LaunchTest, CopyKeepsHoles) {
    MakeStandIn("stat -c '%b %s' \"$0\" > '" + (records_ / "blocks").string() + "'\nexit 0\n");
    fs::resize_file(app_ / "Check.exe", 200u << 20);
    const fs::path folder = TrackFolder("Tracks");

    LaunchChecker(app_, folder, "Oval.dat");

    ASSERT_TRUE(WaitFor([&] { return !ReadFile(records_ / "blocks").empty(); }));
    const std::string blocks = ReadFile(records_ / "blocks");
    EXPECT_LT(std::stol(blocks), 1000) << blocks;
    EXPECT_EQ(blocks.substr(blocks.find(' ') + 1), std::to_string(200u << 20) + "\n");
    EXPECT_TRUE(WaitFor([&] { return Leftovers().empty(); }));
}

TEST_F(LaunchTest, CheckerFromTheDataFolderWhenTheProgramsFolderHasNone) {
    const fs::path data = root_ / "data" / "pennarow";
    fs::create_directories(data);
    fs::permissions(data, fs::perms(0700));
    MakeStandIn({}, data / "Check.exe");
    const fs::path folder = TrackFolder("Tracks");

    LaunchChecker(app_, folder, "Oval.dat");

    WaitForRun();
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
    EXPECT_TRUE(fs::is_regular_file(data / "Check2.bat"));
    EXPECT_TRUE(fs::is_empty(app_));
    RemoveCheckerScript(app_);
    EXPECT_FALSE(fs::exists(data / "Check2.bat"));
}

TEST_F(LaunchTest, ALinkPlantedAtTheScriptIsReplacedNotFollowed) {
    MakeStandIn();
    const fs::path folder = TrackFolder("Tracks");
    const fs::path victim = root_ / "victim";
    WriteFile(victim, "keep");
    fs::create_symlink(victim, app_ / "Check2.bat");

    LaunchChecker(app_, folder, "Oval.dat");

    WaitForRun();
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(app_ / "Check2.bat"));
}

TEST_F(LaunchTest, ScriptIsDetachedFromTheProgram) {
    // Each open descriptor of the checker and what it refers to, and its session.
    MakeStandIn("find /proc/$$/fd -mindepth 1 -printf '%f %l\\n' | sort > '" +
                (records_ / "fds").string() + "'\n" + "cut -d' ' -f6 /proc/$$/stat > '" +
                (records_ / "sid").string() + "'\n" + "printf '%s' \"$0\" > '" +
                (records_ / "self").string() + "'\n");
    const fs::path folder = TrackFolder("Tracks");
    int leak[2];
    ASSERT_EQ(::pipe(leak), 0);

    LaunchChecker(app_, folder, "Oval.dat");

    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child of the program is left";
    EXPECT_EQ(errno, ECHILD);
    WaitForRun();
    ::close(leak[0]);
    ::close(leak[1]);
    // Besides the standard streams, the stand-in holds only its own script open: the copy.
    const std::string self = ReadFile(records_ / "self");
    EXPECT_TRUE(self.starts_with((app_ / ".Check.").string())) << self;
    EXPECT_TRUE(self.ends_with("/$$AA$$.exe")) << self;
    EXPECT_EQ(ReadFile(records_ / "fds"),
              "0 /dev/null\n1 /dev/null\n10 " + self + "\n2 /dev/null\n");
    EXPECT_NE(std::stol(ReadFile(records_ / "sid")), static_cast<long>(::getsid(0)));
}

TEST_F(LaunchTest, SecondSaveWhileTheFirstCheckerRuns) {
    MakeStandIn("sleep 0.5\n");
    const fs::path folder = TrackFolder("Tracks");

    LaunchChecker(app_, folder, "one.dat");
    ASSERT_TRUE(WaitFor([&] { return !Records("start.").empty(); }));
    LaunchChecker(app_, folder, "two.dat");

    WaitForRun(2);
    EXPECT_EQ(Records(), (std::multiset<std::string>{Record(folder, {"one.dat"}),
                                                     Record(folder, {"two.dat"})}));
}

TEST_F(LaunchTest, ExitRightAfterASaveLetsTheCheckerRun) {
    MakeStandIn();
    const fs::path folder = TrackFolder("Tracks");

    LaunchChecker(app_, folder, "Oval.dat");
    RemoveCheckerScript(app_);

    EXPECT_FALSE(fs::exists(app_ / "Check2.bat"));
    WaitForRun();
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
}

// With SIGXFSZ ignored, as both programs do, a file size limit fails the copy instead of
// killing the program part-way through it; the partial copy is removed and nothing runs.
TEST_F(LaunchTest, AFileSizeLimitLeavesNoPartialCopy) {
    MakeStandIn(std::string(1 << 20, '#') + "\n");
    const fs::path folder = TrackFolder("Tracks");
    WriteFile(folder / "Oval.dat", "track");
    const std::set<std::string> appBefore = Names(app_);

    const LaunchOutcome outcome = LaunchInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 << 10;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(98);
        return LaunchChecker(app_, folder, "Oval.dat").outcome;
    });

    EXPECT_EQ(outcome, LaunchOutcome::CopyFailed);

    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(Names(app_), appBefore);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Names(folder), std::set<std::string>{"Oval.dat"});
}

// A Check.exe that another user put or could have put where it is looked for is never run, and
// the outcome names it.
struct RefusedCase {
    const char* label;
    // Sets up where the checker is looked for; gives the Check.exe that must be refused.
    fs::path (*prepare)(LaunchTest& test, const fs::path& root, const fs::path& app);
    RefusalReason reason;
};

void PrintTo(const RefusedCase& refusedCase, std::ostream* out) {
    *out << refusedCase.label;
}

class RefusedChecker : public LaunchTest, public ::testing::WithParamInterface<RefusedCase> {
public:
    using LaunchTest::Environment;
    using LaunchTest::MakeStandIn;
};

TEST_P(RefusedChecker, IsNotRunAndIsNamed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user can be made only by root";
    const fs::path folder = TrackFolder("Tracks");
    const fs::path refused = GetParam().prepare(*this, root_, app_);

    const LaunchResult result = LaunchChecker(app_, folder, "Oval.dat");

    EXPECT_EQ(result.outcome, LaunchOutcome::CheckerRefused);
    EXPECT_EQ(result.refusal, GetParam().reason);
    EXPECT_EQ(result.path, refused);
    EXPECT_NE(LaunchText(result).find(refused.string()), std::string::npos) << LaunchText(result);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Records("").empty());
    EXPECT_FALSE(Pwned(folder));
    EXPECT_TRUE(Leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Plants, RefusedChecker,
    ::testing::Values(
        RefusedCase{"PlantedInAStickyProgramFolder",
                    [](LaunchTest& test, const fs::path&, const fs::path& app) {
                        static_cast<RefusedChecker&>(test).MakeStandIn();
                        Own(app / "Check.exe", kOther);
                        fs::permissions(app, fs::perms(01777));
                        return app / "Check.exe";
                    },
                    RefusalReason::OthersOwnIt},
        RefusedCase{"DataHomeInASharedStickyFolder",
                    [](LaunchTest& test, const fs::path& root, const fs::path&) {
                        const fs::path shared = root / "shared";
                        fs::create_directories(shared / "pennarow");
                        fs::permissions(shared, fs::perms(01777));
                        static_cast<RefusedChecker&>(test).MakeStandIn({}, shared / "pennarow" /
                                                                               "Check.exe");
                        Own(shared / "pennarow", kOther);
                        Own(shared / "pennarow" / "Check.exe", kOther);
                        static_cast<RefusedChecker&>(test).Environment("XDG_DATA_HOME",
                                                                       shared.string());
                        return shared / "pennarow" / "Check.exe";
                    },
                    RefusalReason::OthersOwnIt},
        RefusedCase{"DataFolderAnyoneMayWrite",
                    [](LaunchTest& test, const fs::path& root, const fs::path&) {
                        const fs::path data = root / "data" / "pennarow";
                        fs::create_directories(data);
                        fs::permissions(data, fs::perms(0777));
                        static_cast<RefusedChecker&>(test).MakeStandIn({}, data / "Check.exe");
                        return data / "Check.exe";
                    },
                    RefusalReason::OthersCanChange},
        RefusedCase{"LocalShareAnyoneMayWrite",
                    [](LaunchTest& test, const fs::path& root, const fs::path&) {
                        auto& refused = static_cast<RefusedChecker&>(test);
                        const fs::path data = root / "home" / ".local" / "share" / "pennarow";
                        fs::create_directories(data);
                        fs::permissions(data, fs::perms(0777));
                        refused.MakeStandIn({}, data / "Check.exe");
                        Own(data / "Check.exe", kOther);
                        refused.Environment("XDG_DATA_HOME", {});
                        refused.Environment("HOME", (root / "home").string());
                        return data / "Check.exe";
                    },
                    RefusalReason::OthersOwnIt},
        RefusedCase{"CheckerOthersMayWrite",
                    [](LaunchTest& test, const fs::path&, const fs::path& app) {
                        static_cast<RefusedChecker&>(test).MakeStandIn({}, {}, fs::perms(0757));
                        return app / "Check.exe";
                    },
                    RefusalReason::OthersCanWrite},
        RefusedCase{"LinkIntoAFolderAnyoneMayWrite",
                    [](LaunchTest& test, const fs::path& root, const fs::path& app) {
                        const fs::path open = root / "open";
                        fs::create_directories(open);
                        fs::permissions(open, fs::perms(0777));
                        static_cast<RefusedChecker&>(test).MakeStandIn({}, open / "Check.exe");
                        fs::create_symlink(open / "Check.exe", app / "Check.exe");
                        return app / "Check.exe";
                    },
                    RefusalReason::OthersCanChange}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        return std::string(info.param.label);
    });

// A checker reached through a link in a safe folder, to a file in a safe folder, runs.
TEST_F(LaunchTest, CheckerThroughALinkBetweenSafeFoldersRuns) {
    const fs::path kept = TrackFolder("kept");
    fs::permissions(kept, fs::perms(0700));
    MakeStandIn({}, kept / "Check.exe");
    fs::create_symlink(kept / "Check.exe", app_ / "Check.exe");
    const fs::path folder = TrackFolder("Tracks");

    EXPECT_EQ(LaunchChecker(app_, folder, "Oval.dat").outcome, LaunchOutcome::Started);

    WaitForRun();
    EXPECT_EQ(Records(), std::multiset<std::string>{Record(folder, {"Oval.dat"})});
}

// A link planted where the runtime work folder goes is not followed: nothing is written where
// it leads, and the launch says there is no work folder.
TEST_F(LaunchTest, LinkAtTheRuntimeWorkFolderIsNotFollowed) {
    MakeStandIn();
    // Others may write the program's folder (sticky), so the copy cannot go beside the checker.
    fs::permissions(app_, fs::perms(01777));
    const fs::path run = TrackFolder("run");
    fs::permissions(run, fs::perms(0700));
    const fs::path ssh = TrackFolder("ssh");
    fs::permissions(ssh, fs::perms(0700));
    fs::create_symlink(ssh, run / "pennarow");
    Environment("XDG_RUNTIME_DIR", run.string());
    const fs::path folder = TrackFolder("Tracks");

    const LaunchResult result = LaunchChecker(app_, folder, "Oval.dat");

    EXPECT_EQ(result.outcome, LaunchOutcome::NoWorkFolder);
    EXPECT_EQ(result.path, run / "pennarow");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(fs::is_empty(ssh));
    EXPECT_TRUE(Records("").empty());

    // Without the link the folder is made, private, and used.
    fs::remove(run / "pennarow");
    EXPECT_EQ(LaunchChecker(app_, folder, "Oval.dat").outcome, LaunchOutcome::Started);
    WaitForRun();
    EXPECT_EQ(fs::status(run / "pennarow").permissions(), fs::perms(0700));
    EXPECT_TRUE(fs::is_regular_file(run / "pennarow" / "Check2.bat"));
}

// Debian's wine wrapper runs commands by name with the track's folder current; an empty entry in
// the user's PATH must not make it find one planted there. The stand-in wine does the same.
TEST_F(LaunchTest, WindowsCheckerAndWineGetNoRelativePathEntries) {
    const fs::path bin = TrackFolder("bin");
    MakeStandIn("pennarow-planted-command 2>/dev/null\nprintf '%s' \"$PATH\" > '" +
                    (records_ / "path").string() + "'\n",
                bin / "wine");
    WriteFile(app_ / "Check.exe", std::string("MZ\x90\0\3\0", 6), fs::perms(0644));
    const fs::path folder = TrackFolder("Tracks");
    WriteFile(folder / "pennarow-planted-command", Planted(root_ / "pwned"), fs::perms(0755));
    Environment("PATH", ":" + bin.string() + ":.:/usr/bin:/bin:");

    EXPECT_EQ(LaunchChecker(app_, folder, "Oval.dat").outcome, LaunchOutcome::Started);

    WaitForRun();
    EXPECT_FALSE(Pwned(folder));
    EXPECT_EQ(ReadFile(records_ / "path"), bin.string() + ":/usr/bin:/bin");
}

// What a save killed half-way leaves is removed at the next start once it is a day old; a fresh
// one (perhaps a save running now) and anything reached through a link stay.
TEST_F(LaunchTest, StaleSaveFoldersAreRemovedAtStart) {
    MakeStandIn();
    const auto makeSave = [&](const std::string& name, std::chrono::hours age) {
        fs::create_directory(app_ / name);
        WriteFile(app_ / name / "$$AA$$.exe", "copy");
        WriteFile(app_ / name / "Check2.bat", "script");
        fs::last_write_time(app_ / name, fs::file_time_type::clock::now() - age);
    };
    makeSave(".Check.old", 25h);
    makeSave(".Check.new", 1h);
    const fs::path elsewhere = TrackFolder("elsewhere");
    WriteFile(elsewhere / "$$AA$$.exe", "keep");
    fs::last_write_time(elsewhere, fs::file_time_type::clock::now() - 48h);
    fs::create_symlink(elsewhere, app_ / ".Check.link");

    RemoveStaleCheckerFolders(app_);

    EXPECT_FALSE(fs::exists(app_ / ".Check.old"));
    EXPECT_TRUE(fs::exists(app_ / ".Check.new" / "$$AA$$.exe"));
    EXPECT_EQ(ReadFile(elsewhere / "$$AA$$.exe"), "keep");
    fs::remove_all(app_ / ".Check.new");
    fs::remove(app_ / ".Check.link");
}

TEST(LaunchText, SaysWhetherAndWhyNot) {
    EXPECT_EQ(LaunchText({}), "Check.exe started");
    EXPECT_EQ(LaunchText({LaunchOutcome::CheckerRefused,
                          "/opt/x/Check.exe",
                          RefusalReason::OthersCanChange,
                          {}}),
              "Check.exe was not started: \"/opt/x/Check.exe\" is in a folder other users can "
              "change");
    EXPECT_EQ(LaunchText({LaunchOutcome::CopyFailed, "/run/p/.Check.1", RefusalReason::None,
                          std::make_error_code(std::errc::no_space_on_device)}),
              "Check.exe was not started: it could not be copied to \"/run/p/.Check.1\" (No "
              "space left on device)");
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
