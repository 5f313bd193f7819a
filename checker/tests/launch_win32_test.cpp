// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real launch with the command interpreter and a stand-in checker that records its
// folder and command line (built beside this test as pennarow_checker_stand_in.exe).

#include "launch_files.h"
#include "pennarow/checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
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

fs::path ThisProgramsFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, length)).parent_path();
}

// What the checker saw: its current folder and its command line split into words.
struct CheckerRun {
    std::wstring folder;
    std::wstring commandLine;
    std::vector<std::wstring> words;
};

CheckerRun ParseRecord(const std::string& record) {
    const std::wstring text = FromUtf8(record);
    CheckerRun run;
    const size_t first = text.find(L'\n');
    run.folder = text.substr(0, first);
    run.commandLine = text.substr(first + 1, text.find(L'\n', first + 1) - first - 1);
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(run.commandLine.c_str(), &count);
    for (int i = 0; words && i < count; ++i)
        run.words.emplace_back(words[i]);
    ::LocalFree(words);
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
        fs::copy_file(ThisProgramsFolder() / L"pennarow_checker_stand_in.exe", app_ / L"Check.exe");
        ::SetEnvironmentVariableW(L"PENNAROW_CHECKER_RECORD", (records_ / L"rec").c_str());
        ::SetEnvironmentVariableW(L"PENNAROW_CHECKER_SLEEP", nullptr);
    }
    void TearDown() override {
        std::error_code ignored;
        WaitFor([&] { return fs::remove_all(root_, ignored) != static_cast<std::uintmax_t>(-1); },
                5000ms);
    }

    fs::path TrackFolder(const std::wstring& name) {
        const fs::path folder = root_ / name;
        fs::create_directories(folder);
        WriteFile(folder / L"track.dat", "track");
        return folder;
    }

    std::vector<CheckerRun> Runs() const {
        std::vector<CheckerRun> runs;
        for (const auto& entry : fs::directory_iterator(records_))
            if (entry.path().extension() != L".part")
                runs.push_back(ParseRecord(ReadFile(entry.path())));
        return runs;
    }

    // Waits for count runs of the checker and for the copy to be deleted after them.
    std::vector<CheckerRun> WaitForRuns(const fs::path& folder, size_t count = 1) {
        EXPECT_TRUE(WaitFor([&] { return Runs().size() >= count; })) << "checker did not run";
        EXPECT_TRUE(WaitFor([&] { return !fs::exists(folder / L"$$AA$$.exe"); }))
            << "copy left behind";
        return Runs();
    }

    fs::path root_, app_, records_;
};

TEST_F(LaunchTest, OrdinaryFolder) {
    const fs::path folder = TrackFolder(L"Tracks");

    LaunchChecker(app_, folder, L"Oval.dat");

    const std::string drive = ToOem(folder.wstring().substr(0, 2));
    EXPECT_EQ(ReadFile(app_ / L"Check2.bat"), drive + "\r\ncd\\\r\ncd " + ToOem(folder.wstring()) +
                                                  "\r\n$$AA$$.exe Oval.dat\r\ndel $$AA$$.exe\r\n");
    const std::vector<CheckerRun> runs = WaitForRuns(folder);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, folder.wstring());
    EXPECT_EQ(runs[0].commandLine, L"$$AA$$.exe Oval.dat");
    EXPECT_TRUE(fs::exists(app_ / L"Check2.bat"));
}

TEST_F(LaunchTest, BlanksSplitTheNameIntoWords) {
    const fs::path folder = TrackFolder(L"ZQ3 Tracks");

    LaunchChecker(app_, folder, L"my track 2.dat");

    const std::vector<CheckerRun> runs = WaitForRuns(folder);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, folder.wstring());
    EXPECT_EQ(runs[0].words, (std::vector<std::wstring>{L"$$AA$$.exe", L"my", L"track", L"2.dat"}));
}

TEST_F(LaunchTest, LettersOfTheConsoleCodePage) {
    const fs::path folder = TrackFolder(L"Pist\u00e9s \u00c4");

    LaunchChecker(app_, folder, L"\u00c9t\u00e9.dat");

    const std::vector<CheckerRun> runs = WaitForRuns(folder);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, folder.wstring());
    EXPECT_EQ(runs[0].commandLine, L"$$AA$$.exe \u00c9t\u00e9.dat");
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
        using UnixName = char*(__cdecl*)(const wchar_t*);
        const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        const std::wstring prefix = Variable(L"WINEPREFIX");
        if (unixName == nullptr || prefix.empty()) {
            mapped_ = ::DefineDosDeviceW(0, drive_.c_str(), folder.c_str()) != 0;
            return;
        }
        char* target = unixName(folder.c_str());
        if (target == nullptr)
            return;
        link_ = prefix + L"/dosdevices/" + wchar_t(std::towlower(letter)) + L":";
        Unix(L"/bin/ln -sfn \"" + FromUtf8(target) + L"\" \"" + link_ + L"\"");
        ::HeapFree(::GetProcessHeap(), 0, target);
        mapped_ = WaitFor([&] { return fs::exists(Root() + L"track.dat"); }, 10000ms);
    }
    ~MappedDrive() {
        if (!link_.empty())
            Unix(L"/bin/rm -f \"" + link_ + L"\"");
        else if (mapped_)
            ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
    }
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;

    bool mapped() const { return mapped_; }
    const std::wstring& drive() const { return drive_; }
    std::wstring Root() const { return drive_ + L"\\"; }

private:
    static std::wstring Variable(const wchar_t* name) {
        wchar_t value[4096];
        const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
        return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
    }
    static void Unix(std::wstring commandLine) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process)) {
            ::WaitForSingleObject(process.hProcess, 10000);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
    }

    std::wstring drive_;
    std::wstring link_;
    bool mapped_ = false;
};

TEST_F(LaunchTest, DriveRoot) {
    const fs::path target = TrackFolder(L"drive");
    const MappedDrive mapping(target);
    ASSERT_TRUE(mapping.mapped());
    const std::string letter = ToOem(mapping.drive().substr(0, 1));

    LaunchChecker(app_, mapping.drive(), L"track.dat");

    EXPECT_EQ(ReadFile(app_ / L"Check2.bat"),
              letter + ":\r\ncd\\\r\ncd " + letter +
                  ":\r\n$$AA$$.exe track.dat\r\ndel $$AA$$.exe\r\n");
    const std::vector<CheckerRun> runs = WaitForRuns(target);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].folder, mapping.Root());
    EXPECT_EQ(runs[0].commandLine, L"$$AA$$.exe track.dat");
}

TEST_F(LaunchTest, NothingForANameTheInterpreterWouldMisread) {
    // If the old script were started, the checker would run.
    const std::string old = "\"" + ToOem((app_ / L"Check.exe").wstring()) + "\" old\r\n";
    WriteFile(app_ / L"Check2.bat", old);
    std::vector<fs::path> folders;
    for (wchar_t c : std::wstring(L"&|<>^%\"")) {
        const std::wstring special(1, c);
        folders.push_back(TrackFolder(L"folder " + std::to_wstring(folders.size())));
        LaunchChecker(app_, folders.back().wstring() + special, L"Oval.dat");
        LaunchChecker(app_, folders.back(), L"Oval" + special + L".dat");
    }
    // Letters the console code page lacks, and a full-width "&" that a best-fit mapping would
    // turn into a real one.
    for (const wchar_t* text : {L"\u4e2d\u6587", L"a\uff06b"}) {
        folders.push_back(TrackFolder(text));
        LaunchChecker(app_, folders.back(), L"Oval.dat");
        folders.push_back(TrackFolder(L"folder " + std::to_wstring(folders.size())));
        LaunchChecker(app_, folders.back(), std::wstring(text) + L".dat");
    }
    std::this_thread::sleep_for(1500ms);
    for (const fs::path& folder : folders)
        EXPECT_FALSE(fs::exists(folder / L"$$AA$$.exe")) << folder;
    EXPECT_EQ(ReadFile(app_ / L"Check2.bat"), old);
    EXPECT_TRUE(Runs().empty());
}

// Without a fresh copy no script is written, so nothing can run a copy left from before.
TEST_F(LaunchTest, MissingCheckerWritesAndStartsNothing) {
    fs::remove(app_ / L"Check.exe");
    const fs::path folder = TrackFolder(L"Tracks");
    fs::copy_file(ThisProgramsFolder() / L"pennarow_checker_stand_in.exe", folder / L"$$AA$$.exe");

    LaunchChecker(app_, folder, L"track.dat");

    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(fs::is_empty(app_));
    EXPECT_TRUE(Runs().empty());
    EXPECT_TRUE(fs::exists(folder / L"$$AA$$.exe"));
}

// While the first script runs, the second save appends its lines to Check2.bat: the first script
// goes on with them after its own, and the second runs the first's lines before its own.
TEST_F(LaunchTest, SecondSaveWhileTheFirstCheckerRuns) {
    ::SetEnvironmentVariableW(L"PENNAROW_CHECKER_SLEEP", L"1000");
    const fs::path first = TrackFolder(L"First");
    const fs::path second = TrackFolder(L"Second Folder");

    LaunchChecker(app_, first, L"one.dat");
    std::this_thread::sleep_for(300ms);
    LaunchChecker(app_, second, L"two.dat");

    WaitForRuns(first, 4);
    WaitForRuns(second, 4);
    std::vector<std::wstring> seen;
    for (const CheckerRun& run : Runs())
        seen.push_back(run.folder + L" " + run.commandLine);
    std::sort(seen.begin(), seen.end());
    const std::wstring one = first.wstring() + L" $$AA$$.exe one.dat";
    const std::wstring two = second.wstring() + L" $$AA$$.exe two.dat";
    EXPECT_EQ(seen, (std::vector<std::wstring>{one, one, two, two}));
    EXPECT_FALSE(fs::exists(first / L"$$AA$$.exe"));
    EXPECT_FALSE(fs::exists(second / L"$$AA$$.exe"));
}

TEST_F(LaunchTest, ExitWhileTheCheckerRunsKeepsTheScriptForIt) {
    ::SetEnvironmentVariableW(L"PENNAROW_CHECKER_SLEEP", L"1000");
    const fs::path folder = TrackFolder(L"Tracks");

    LaunchChecker(app_, folder, L"one.dat");
    RemoveCheckerScript(app_);

    EXPECT_TRUE(fs::exists(app_ / L"Check2.bat"));
    EXPECT_EQ(WaitForRuns(folder).size(), 1u);
    ASSERT_TRUE(WaitFor([&] {
        RemoveCheckerScript(app_);
        return !fs::exists(app_ / L"Check2.bat");
    }));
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
