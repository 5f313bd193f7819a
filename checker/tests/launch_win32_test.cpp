// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real launch with the command interpreter and a stand-in checker that records its
// folder, its command line and its own path (built beside this test as
// pennarow_checker_stand_in.exe); a racer program (pennarow_checker_racer.exe) plays another user
// who renames a program of theirs over $$AA$$.exe in the track's folder.

#include "launch_files.h"
#include "pennarow/checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

#include <shellapi.h>

namespace pennarow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ReadFile;
using testing::WaitFor;
using testing::WriteFile;

std::wstring FromUtf8(const std::string& bytes) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                          size);
    return text;
}

std::string ToOem(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

// Whether the console code page has every letter of the text, look-alikes not counted.
bool ConsoleCanSpell(const std::wstring& text) {
    BOOL lossy = FALSE;
    ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(),
                          static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
    return !lossy;
}

std::wstring LongPath(const std::wstring& path) {
    wchar_t buffer[4096];
    const DWORD length = ::GetLongPathNameW(path.c_str(), buffer, 4096);
    return length > 0 && length < 4096 ? std::wstring(buffer, length) : path;
}

fs::path ThisProgramsFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, length)).parent_path();
}

std::wstring Variable(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

// Wine's own call for the Unix name of a Windows path; empty on Windows itself.
std::wstring UnixName(const fs::path& path) {
    using Call = char*(__cdecl*)(const wchar_t*);
    const auto call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (call == nullptr)
        return {};
    char* name = call(path.c_str());
    if (name == nullptr)
        return {};
    const std::wstring text = FromUtf8(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

// Runs a program (under Wine also a Unix one, by its absolute path) and gives its exit code.
DWORD Run(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return static_cast<DWORD>(-1);
    ::WaitForSingleObject(process.hProcess, 10000);
    DWORD code = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

// What the checker saw: its current folder, its command line and the program that ran.
struct CheckerRun {
    std::wstring folder;
    std::wstring commandLine;
    std::wstring program;
    std::vector<std::wstring> words;
    // The command line after the program's own name: what an old checker takes as the name.
    std::wstring tail;
};

CheckerRun ParseRecord(const std::string& record) {
    const std::wstring text = FromUtf8(record);
    CheckerRun run;
    size_t at = 0;
    for (std::wstring* line : {&run.folder, &run.commandLine, &run.program}) {
        const size_t end = text.find(L'\n', at);
        *line = text.substr(at, end - at);
        at = end == std::wstring::npos ? end : end + 1;
    }
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(run.commandLine.c_str(), &count);
    for (int i = 0; words && i < count; ++i)
        run.words.emplace_back(words[i]);
    ::LocalFree(words);
    const size_t close = run.commandLine.starts_with(L'"') ? run.commandLine.find(L'"', 1) : 0;
    const size_t blank = run.commandLine.find(L' ', close);
    run.tail = blank == std::wstring::npos ? std::wstring() : run.commandLine.substr(blank + 1);
    return run;
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Blanks and brackets in the program's folder, as in "Program Files (x86)".
        const testing::LaunchFolders folders =
            testing::MakeLaunchFolders(fs::path(L"Program Files (x86)") / L"Pennarow");
        root_ = folders.root;
        app_ = folders.app;
        records_ = folders.records;
        // This test's own private folder, with a blank and an "&" in its path too.
        local_ = root_ / L"Local & Data";
        fs::create_directories(local_);
        fs::copy_file(ThisProgramsFolder() / L"pennarow_checker_stand_in.exe", app_ / L"Check.exe");
        ::SetEnvironmentVariableW(L"PENNAROW_CHECKER_RECORD", (records_ / L"rec").c_str());
        ::SetEnvironmentVariableW(L"PENNAROW_CHECKER_SLEEP", nullptr);
        ::SetEnvironmentVariableW(L"LOCALAPPDATA", local_.c_str());
    }
    void TearDown() override {
        std::error_code ignored;
        WaitFor([&] { return fs::remove_all(root_, ignored) != static_cast<std::uintmax_t>(-1); },
                5000ms);
    }

    fs::path TrackFolder(const std::wstring& name) {
        const fs::path folder = root_ / name;
        fs::create_directories(folder);
        return folder;
    }

    fs::path PrivateFolder() const { return local_ / L"Pennarow"; }

    std::vector<CheckerRun> Runs() const {
        std::vector<CheckerRun> runs;
        for (const auto& entry : fs::directory_iterator(records_))
            if (entry.path().extension() != L".part")
                runs.push_back(ParseRecord(ReadFile(entry.path())));
        return runs;
    }

    // The save folders whose copy is still there.
    std::vector<fs::path> Copies() const {
        std::vector<fs::path> copies;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(PrivateFolder(), error))
            if (fs::exists(entry.path() / L"$$AA$$.exe"))
                copies.push_back(entry.path());
        return copies;
    }

    // Waits for count runs of the checker and for every copy to be deleted after them.
    std::vector<CheckerRun> WaitForRuns(size_t count = 1) {
        EXPECT_TRUE(WaitFor([&] { return Runs().size() >= count; })) << "checker did not run";
        EXPECT_TRUE(WaitFor([&] { return Copies().empty(); })) << "copy left behind";
        return Runs();
    }

    // Every name in a folder, for "nothing else was written".
    static std::vector<std::wstring> Names(const fs::path& folder) {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().wstring());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The run was our copy, from a save folder of the private folder.
    void ExpectOurCopy(const CheckerRun& run) const {
        const fs::path program = LongPath(run.program);
        EXPECT_EQ(program.filename(), L"$$AA$$.exe");
        EXPECT_EQ(program.parent_path().parent_path(), LongPath(PrivateFolder().wstring()))
            << program;
    }

    fs::path root_, app_, records_, local_;
};

struct NameCase {
    const char* label;
    const wchar_t* folder;
    const wchar_t* file;
};

void PrintTo(const NameCase& nameCase, std::ostream* out) {
    *out << nameCase.label;
}

class NameTable : public LaunchTest, public ::testing::WithParamInterface<NameCase> {};

// Every name Windows allows reaches the checker: with the track's folder current and the name
// as its argument text, exactly as it is, or as its 8.3 name when the console code page cannot
// spell it. Nothing else runs and nothing is written beside the track.
TEST_P(NameTable, ReachTheCheckerExactly) {
    const fs::path folder = TrackFolder(GetParam().folder);
    const std::wstring name = GetParam().file;
    WriteFile(folder / name, "track");

    const LaunchResult result = LaunchChecker(app_, folder, name);

    ASSERT_EQ(result.outcome, LaunchOutcome::Started) << LaunchText(result);
    const std::vector<CheckerRun> runs = WaitForRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(LongPath(runs[0].folder), LongPath(folder.wstring()));
    if (ConsoleCanSpell(name))
        EXPECT_EQ(runs[0].tail, name) << runs[0].commandLine;
    else
        EXPECT_EQ(LongPath((folder / runs[0].tail).wstring()), LongPath((folder / name).wstring()))
            << runs[0].commandLine;
    ExpectOurCopy(runs[0]);
    EXPECT_EQ(Names(folder), std::vector<std::wstring>{name});
    std::vector<std::wstring> top = {L"Local & Data", L"Program Files (x86)",
                                     folder.filename().wstring(), L"records"};
    std::sort(top.begin(), top.end());
    EXPECT_EQ(Names(root_), top) << "the interpreter made something";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameTable,
    ::testing::Values(NameCase{"Plain", L"Tracks", L"Oval.dat"},
                      NameCase{"Blanks", L"ZQ3 Tracks", L"my track 2.dat"},
                      NameCase{"Ampersands", L"Tracks & Mods", L"b&mkdir x&.dat"},
                      NameCase{"Percent", L"100%", L"c%OS%.dat"},
                      NameCase{"Caret", L"a^b", L"d^e.dat"},
                      NameCase{"Brackets", L"(old) pack)", L"(1) x).dat"},
                      NameCase{"Delimiters", L";a,b=c", L";,=x ;,= y.dat"},
                      NameCase{"BangAndQuote", L"it's!here!", L"!OS!'s.dat"},
                      NameCase{"EverythingAtOnce", L"%PATH% ^& (x) !a! ;,='", L"^%^&()!;,= '.dat"},
                      NameCase{"LettersOfTheCodePage", L"Pist\u00e9s \u00c4", L"\u00c9t\u00e9.dat"},
                      NameCase{"DashTheCodePageLacks", L"Circuits",
                               L"Circuit de Monaco \u2013 \u00c9preuve.dat"},
                      NameCase{"Cyrillic", L"\u0422\u0440\u0430\u0441\u0441\u044b",
                               L"\u041c\u043e\u0441\u043a\u0432\u0430.dat"},
                      NameCase{"FullWidthAmpersand", L"a\uff06b", L"c\uff06d.dat"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(LaunchTest, FiveLinesBesideTheProgram) {
    const fs::path folder = TrackFolder(L"Tracks");

    ASSERT_EQ(LaunchChecker(app_, folder, L"Oval.dat").outcome, LaunchOutcome::Started);

    const std::string script = ReadFile(app_ / L"Check2.bat");
    const std::string start = ToOem(folder.wstring().substr(0, 2)) + "\r\ncd\\\r\ncd \"" +
                              ToOem(folder.wstring()) + "\"\r\nif not errorlevel 1 \"";
    EXPECT_TRUE(script.starts_with(start)) << script;
    EXPECT_NE(script.find("\\$$AA$$.exe\" Oval.dat\r\ndel \""), std::string::npos) << script;
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 5);
    const std::vector<CheckerRun> runs = WaitForRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].words.size(), 2u);
    EXPECT_EQ(runs[0].tail, L"Oval.dat");
    EXPECT_TRUE(fs::exists(app_ / L"Check2.bat"));
}

// A drive letter for a folder. Windows maps one with DefineDosDevice; Wine resolves drives
// through the links in its prefix's dosdevices folder instead, so there the test makes such a
// link with the system's ln, which Wine can start.
class MappedDrive {
public:
    explicit MappedDrive(const fs::path& folder) {
        const DWORD used = ::GetLogicalDrives();
        wchar_t letter = L'P';
        while (letter < L'Z' && (used & (1u << (letter - L'A'))) != 0)
            ++letter;
        drive_ = std::wstring(1, letter) + L":";
        const std::wstring target = UnixName(folder);
        const std::wstring prefix = Variable(L"WINEPREFIX");
        if (target.empty() || prefix.empty()) {
            mapped_ = ::DefineDosDeviceW(0, drive_.c_str(), folder.c_str()) != 0;
            return;
        }
        link_ = prefix + L"/dosdevices/" + wchar_t(std::towlower(letter)) + L":";
        Run(L"/bin/ln -sfn \"" + target + L"\" \"" + link_ + L"\"");
        mapped_ = WaitFor([&] { return fs::exists(Root() + L"track.dat"); }, 10000ms);
    }
    ~MappedDrive() {
        if (!link_.empty())
            Run(L"/bin/rm -f \"" + link_ + L"\"");
        else if (mapped_)
            ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
    }
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;

    bool mapped() const { return mapped_; }
    const std::wstring& drive() const { return drive_; }
    std::wstring Root() const { return drive_ + L"\\"; }

private:
    std::wstring drive_;
    std::wstring link_;
    bool mapped_ = false;
};

TEST_F(LaunchTest, DriveRoot) {
    const fs::path target = TrackFolder(L"drive");
    WriteFile(target / L"track.dat", "track");
    const MappedDrive mapping(target);
    ASSERT_TRUE(mapping.mapped());
    const std::string letter = ToOem(mapping.drive().substr(0, 1));

    ASSERT_EQ(LaunchChecker(app_, mapping.drive(), L"track.dat").outcome, LaunchOutcome::Started);

    EXPECT_TRUE(
        ReadFile(app_ / L"Check2.bat")
            .starts_with(letter + ":\r\ncd\\\r\ncd \"" + letter + ":\"\r\nif not errorlevel 1 \""));
    const std::vector<CheckerRun> runs = WaitForRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, mapping.Root());
    EXPECT_EQ(runs[0].tail, L"track.dat");
}

// The track's folder goes before the script reaches its cd: nothing after it runs.
TEST_F(LaunchTest, NothingRunsWhenCdFails) {
    const fs::path folder = TrackFolder(L"Tracks");

    ASSERT_EQ(LaunchChecker(app_, folder, L"Oval.dat").outcome, LaunchOutcome::Started);
    fs::remove(folder);

    std::this_thread::sleep_for(3000ms);
    EXPECT_TRUE(Runs().empty());
    // The copy the script left is removed once its script has ended.
    EXPECT_TRUE(WaitFor([&] {
        RemoveCheckerScript(app_);
        return Copies().empty();
    }));
}

// Another user who may write the track's folder renames a program of theirs over $$AA$$.exe as
// fast as they can: the copy never lies there, so theirs never runs.
TEST_F(LaunchTest, RacerInTheTrackFolderNeverGetsItsProgramRun) {
    const fs::path folder = TrackFolder(L"Shared");
    WriteFile(folder / L"Oval.dat", "track");
    const fs::path planted = root_ / L"their program.exe";
    fs::copy_file(ThisProgramsFolder() / L"pennarow_checker_stand_in.exe", planted);
    std::wstring racerLine =
        L"\"" + (ThisProgramsFolder() / L"pennarow_checker_racer.exe").wstring() + L"\" \"" +
        planted.wstring() + L"\" \"" + (folder / L"$$AA$$.exe").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION racer{};
    ASSERT_TRUE(::CreateProcessW(nullptr, racerLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &racer));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / L"$$AA$$.exe"); }));

    constexpr size_t kSaves = 10;
    for (size_t i = 1; i <= kSaves; ++i) {
        ASSERT_EQ(LaunchChecker(app_, folder, L"Oval.dat").outcome, LaunchOutcome::Started);
        WaitForRuns(i);
        // The script has let go of Check2.bat once it has ended.
        ASSERT_TRUE(WaitFor([&] {
            RemoveCheckerScript(app_);
            return !fs::exists(app_ / L"Check2.bat");
        }));
    }
    ::TerminateProcess(racer.hProcess, 0);
    ::WaitForSingleObject(racer.hProcess, 5000);
    ::CloseHandle(racer.hThread);
    ::CloseHandle(racer.hProcess);

    const std::vector<CheckerRun> runs = Runs();
    EXPECT_EQ(runs.size(), kSaves);
    for (const CheckerRun& run : runs) {
        ExpectOurCopy(run);
        EXPECT_EQ(LongPath(run.folder), LongPath(folder.wstring()));
    }
}

// An installed program's folder (Program Files) cannot be written: the script goes into the
// private folder, and nothing is left beside the program or the track. Made read-only for root
// too with the file system's immutable flag.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const fs::path& folder) : folder_(folder), unix_(UnixName(folder)) {
        if (unix_.empty())
            return;
        // Wine neither waits for a Unix program nor gives its exit code: whether it worked
        // shows in the folder.
        Run(L"/usr/bin/chattr +i \"" + unix_ + L"\"");
        made_ = WaitFor([&] { return !UniqueProbe(folder / L"probe").created; }, 5000ms);
    }
    ~ImmutableFolder() {
        if (unix_.empty())
            return;
        Run(L"/usr/bin/chattr -i \"" + unix_ + L"\"");
        WaitFor([&] { return UniqueProbe(folder_ / L"probe").created; }, 5000ms);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool made() const { return made_; }

private:
    struct UniqueProbe {
        explicit UniqueProbe(const fs::path& path) : path(path) {
            const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
            created = file != INVALID_HANDLE_VALUE;
            if (created)
                ::CloseHandle(file);
        }
        ~UniqueProbe() {
            if (created)
                ::DeleteFileW(path.c_str());
        }
        fs::path path;
        bool created = false;
    };

    fs::path folder_;
    std::wstring unix_;
    bool made_ = false;
};

TEST_F(LaunchTest, ProgramFolderThatCannotBeWritten) {
    const fs::path folder = TrackFolder(L"Tracks");
    WriteFile(folder / L"Oval.dat", "track");
    const ImmutableFolder locked(app_);
    if (!locked.made())
        GTEST_SKIP() << "a folder that cannot be written needs Wine, root and chattr";

    ASSERT_EQ(LaunchChecker(app_, folder, L"Oval.dat").outcome, LaunchOutcome::Started);

    EXPECT_TRUE(fs::exists(PrivateFolder() / L"Check2.bat"));
    const std::vector<CheckerRun> runs = WaitForRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tail, L"Oval.dat");
    EXPECT_EQ(Names(app_), std::vector<std::wstring>{L"Check.exe"});
    EXPECT_EQ(Names(folder), std::vector<std::wstring>{L"Oval.dat"});
    EXPECT_TRUE(WaitFor([&] {
        RemoveCheckerScript(app_);
        return !fs::exists(PrivateFolder() / L"Check2.bat");
    }));
}

// A track folder the user may not write still gets its check: nothing goes there.
TEST_F(LaunchTest, TrackFolderThatCannotBeWritten) {
    const fs::path folder = TrackFolder(L"Read only");
    WriteFile(folder / L"Oval.dat", "track");
    const ImmutableFolder locked(folder);
    if (!locked.made())
        GTEST_SKIP() << "a folder that cannot be written needs Wine, root and chattr";

    ASSERT_EQ(LaunchChecker(app_, folder, L"Oval.dat").outcome, LaunchOutcome::Started);

    const std::vector<CheckerRun> runs = WaitForRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(LongPath(runs[0].folder), LongPath(folder.wstring()));
    EXPECT_EQ(runs[0].tail, L"Oval.dat");
}

TEST_F(LaunchTest, MissingCheckerWritesAndStartsNothing) {
    fs::remove(app_ / L"Check.exe");
    const fs::path folder = TrackFolder(L"Tracks");
    WriteFile(folder / L"track.dat", "track");

    const LaunchResult result = LaunchChecker(app_, folder, L"track.dat");

    EXPECT_EQ(result.outcome, LaunchOutcome::NoChecker);
    EXPECT_EQ(result.path, app_);
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(fs::is_empty(app_));
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(Names(folder), std::vector<std::wstring>{L"track.dat"});
    EXPECT_TRUE(fs::is_empty(PrivateFolder()));
}

TEST_F(LaunchTest, CheckerThatIsAFolderIsRefused) {
    fs::remove(app_ / L"Check.exe");
    fs::create_directory(app_ / L"Check.exe");

    const LaunchResult result = LaunchChecker(app_, TrackFolder(L"Tracks"), L"track.dat");

    EXPECT_EQ(result.outcome, LaunchOutcome::CheckerRefused);
    EXPECT_EQ(result.refusal, RefusalReason::NotAFile);
    EXPECT_TRUE(fs::is_empty(PrivateFolder()));
}

// While the first script runs, its Check2.bat cannot be touched: the second save's script goes
// into that save's own folder, and both checkers run once.
TEST_F(LaunchTest, SecondSaveWhileTheFirstCheckerRuns) {
    ::SetEnvironmentVariableW(L"PENNAROW_CHECKER_SLEEP", L"1500");
    const fs::path first = TrackFolder(L"First");
    const fs::path second = TrackFolder(L"Second Folder");
    ASSERT_EQ(LaunchChecker(app_, first, L"one.dat").outcome, LaunchOutcome::Started);
    const std::string firstScript = ReadFile(app_ / L"Check2.bat");

    EXPECT_EQ(LaunchChecker(app_, second, L"two.dat").outcome, LaunchOutcome::Started);

    EXPECT_EQ(ReadFile(app_ / L"Check2.bat"), firstScript);
    std::vector<std::wstring> seen;
    for (const CheckerRun& run : WaitForRuns(2))
        seen.push_back(LongPath(run.folder) + L" " + run.tail);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::wstring>{LongPath(first.wstring()) + L" one.dat",
                                               LongPath(second.wstring()) + L" two.dat"}));
    // Once both have ended, nothing of theirs is left.
    EXPECT_TRUE(WaitFor([&] {
        RemoveCheckerScript(app_);
        return fs::is_empty(PrivateFolder()) && !fs::exists(app_ / L"Check2.bat");
    }));
}

TEST_F(LaunchTest, ExitWhileTheCheckerRunsKeepsTheScriptForIt) {
    ::SetEnvironmentVariableW(L"PENNAROW_CHECKER_SLEEP", L"1000");
    const fs::path folder = TrackFolder(L"Tracks");

    ASSERT_EQ(LaunchChecker(app_, folder, L"one.dat").outcome, LaunchOutcome::Started);
    RemoveCheckerScript(app_);

    EXPECT_TRUE(fs::exists(app_ / L"Check2.bat"));
    EXPECT_EQ(WaitForRuns().size(), 1u);
    ASSERT_TRUE(WaitFor([&] {
        RemoveCheckerScript(app_);
        return !fs::exists(app_ / L"Check2.bat");
    }));
}

TEST_F(LaunchTest, StaleSaveFoldersAreRemovedAtStart) {
    fs::create_directories(PrivateFolder() / L"Check.old");
    fs::create_directories(PrivateFolder() / L"Check.new");
    WriteFile(PrivateFolder() / L"Check.old" / L"$$AA$$.exe", "copy");
    WriteFile(PrivateFolder() / L"Check.new" / L"$$AA$$.exe", "copy");
    {
        // The C++ library cannot set a folder's time here.
        const HANDLE old =
            ::CreateFileW((PrivateFolder() / L"Check.old").c_str(), FILE_WRITE_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(old, INVALID_HANDLE_VALUE);
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
        time.QuadPart -= 25ull * 60 * 60 * 10'000'000;
        const FILETIME before{time.LowPart, time.HighPart};
        EXPECT_TRUE(::SetFileTime(old, nullptr, nullptr, &before));
        ::CloseHandle(old);
    }

    RemoveStaleCheckerFolders(app_);

    EXPECT_FALSE(fs::exists(PrivateFolder() / L"Check.old"));
    EXPECT_TRUE(fs::exists(PrivateFolder() / L"Check.new" / L"$$AA$$.exe"));
}

TEST(RemoveCheckerScript, DeletesTheScriptAndIgnoresFailures) {
    const fs::path folder = fs::temp_directory_path() /
                            (L"pennarow-remove-" + std::to_wstring(::GetCurrentProcessId()));
    fs::create_directories(folder);
    WriteFile(folder / L"Check2.bat", "x");
    RemoveCheckerScript(folder);
    EXPECT_FALSE(fs::exists(folder / L"Check2.bat"));
    RemoveCheckerScript(folder);
    RemoveCheckerScript(folder / L"missing");
    fs::remove_all(folder);
}

} // namespace
} // namespace pennarow
