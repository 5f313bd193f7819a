// SPDX-License-Identifier: GPL-3.0-or-later
// Whole packs: every command walks folders alike; set and import say what they did; tables a
// spreadsheet saved (reformatted lap times, its code page, UTF-16) are told apart; file names in
// a table never hold control characters.

#include "commands.h"
#include "output.h"

#include <pennarow/info_block.h>
#include <pennarow/track_file.h>

#include "cli_run.h"
#include "sample_track.h"
#include "temp_folder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace pennarow::cli {
namespace {

namespace fs = std::filesystem;
using testing::Sample;
using testing::TempFolder;
using testing::TrackBytes;

using testing::Cli;
using testing::CliRun;
using testing::Utf8;

// The names of the lines of `text` that begin with `root`, relative to it, in order: the files
// a run named, from show's human format or a dry run.
std::vector<std::string> FilesNamed(const std::string& text, const fs::path& root) {
    std::vector<std::string> names;
    const std::string prefix = Utf8(root);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() &&
            (line[prefix.size()] == '/' || line[prefix.size()] == '\\')) {
            std::string name = line.substr(prefix.size() + 1);
            name = name.substr(0, name.find(": "));
            std::replace(name.begin(), name.end(), '\\', '/');
            names.push_back(name);
        }
        at = end + 1;
    }
    return names;
}

// top.dat, Road America.DAT, a folder named x.dat, notes.txt, nested/deeper/in.dat, and on
// Linux a link to a track, a link to a folder, and a dangling link.
struct Pack {
    TempFolder folder;
    fs::path root = folder.path() / "Pack";
    Pack() {
        fs::create_directories(root / "x.dat");
        fs::create_directories(root / "nested" / "deeper");
        TempFolder::WriteFile(root / "top.dat", TrackBytes(Sample()));
        TempFolder::WriteFile(root / "Road America.DAT", TrackBytes(Sample()));
        TempFolder::WriteFile(root / "notes.txt", TrackBytes(Sample()));
        TempFolder::WriteFile(root / "nested" / "deeper" / "in.dat", TrackBytes(Sample()));
        TempFolder::WriteFile(root / "x.dat" / "inside.dat", TrackBytes(Sample()));
#ifndef _WIN32
        fs::create_symlink("top.dat", root / "link.dat");
        fs::create_directory_symlink("nested", root / "folderlink.dat");
        fs::create_directory_symlink("nested", root / "folderlink");
#endif
    }
};

// show, set and import reach the same files in the same order for the same paths.
TEST(Walk, EveryCommandReachesTheSameFiles) {
    struct Case {
        const char* label;
        bool recursive;
        std::vector<std::string> files; // relative to the pack
    };
    std::vector<Case> cases = {
        {"flat", false, {"Road America.DAT", "top.dat"}},
        {"recursive",
         true,
         {"Road America.DAT", "nested/deeper/in.dat", "top.dat", "x.dat/inside.dat"}},
    };
#ifndef _WIN32
    // A link to a track is read through it; links to folders are never followed.
    for (Case& c : cases) {
        c.files.push_back("link.dat");
        std::sort(c.files.begin(), c.files.end());
    }
#endif
    for (const Case& c : cases) {
        Pack pack;
        const std::string walk = c.recursive ? "-r" : "-q";
        const CliRun shown = Cli({"show", walk == "-r" ? "-r" : "-j1", Utf8(pack.root)});
        const CliRun set = Cli({"set", "--dry-run", "--field", "Year=1999", walk, Utf8(pack.root)});
        const fs::path table =
            pack.folder.Write("t.csv", "file,Year\r\n" + Utf8(pack.root) + ",1999\r\n");
        const CliRun imported = Cli({"import", "--dry-run", walk, Utf8(table)});
        EXPECT_EQ(shown.status, 0) << c.label << shown.err;
        EXPECT_EQ(FilesNamed(shown.out, pack.root), c.files) << c.label;
        EXPECT_EQ(FilesNamed(set.out, pack.root), c.files) << c.label;
        EXPECT_EQ(FilesNamed(imported.out, pack.root), c.files) << c.label;
    }
}

TEST(Summary, CountsWhatWasChangedLeftAndRefused) {
    Pack pack;
    TempFolder::WriteFile(pack.root / "plain.dat", "no block");
    TrackInfo done = Sample();
    done.Year = "2001";
    TempFolder::WriteFile(pack.root / "nested" / "deeper" / "in.dat", TrackBytes(done));
    const std::string root = Utf8(pack.root);
    const std::vector<std::string> set = {"set", "-r", "--field", "Year=2001", root};

    std::vector<std::string> dry = set;
    dry.insert(dry.begin() + 1, "--dry-run");
    const CliRun planned = Cli(dry);
#ifdef _WIN32
    const std::string toChange = "3"; // top.dat, Road America.DAT, x.dat/inside.dat
#else
    const std::string toChange = "4"; // and link.dat, the same file as top.dat
#endif
    EXPECT_NE(
        planned.err.find("\n" + toChange + " to change, 1 unchanged, 1 refused (see above)\n"),
        std::string::npos)
        << planned.err;

    const CliRun run = Cli(set);
    EXPECT_EQ(run.status, 1);
#ifdef _WIN32
    EXPECT_NE(run.err.find("3 changed, 1 unchanged, 1 refused (see above)\n"), std::string::npos)
#else
    // link.dat is written first (in name order), so top.dat needs no change by then.
    EXPECT_NE(run.err.find("3 changed, 2 unchanged, 1 refused (see above)\n"), std::string::npos)
#endif
        << run.err;
    const CliRun again = Cli({"set", "--field", "Year=2001", Utf8(pack.root / "top.dat")});
    EXPECT_EQ(again.err, "0 changed, 1 unchanged\n");
    EXPECT_EQ(Cli({"set", "-q", "--field", "Year=2002", Utf8(pack.root / "top.dat")}).err, "");
}

// The table of the issue a user met: a spreadsheet saved the pack's CSV with its lap times
// reformatted, after one intended edit.
std::string SpreadsheetSaved(const fs::path& root) {
    const std::string top = Utf8(root / "top.dat");
    const std::string road = Utf8(root / "Road America.DAT");
    // Sample(): LapRecord 1:02.3, LapRecordQualify 1:01.9, Slot 3, Tyre 20000.
    return "file,Country,LapRecord,LapRecordQualify,Slot,Tyre\r\n" + top +
           ",Italy,01:02.30,0:01:01.9,3,\"20,000\"\r\n" + road +
           ",UK,1:02.3,0.000716435,03,20000.0\r\n";
}

TEST(Import, SpreadsheetReformattingIsRefusedUnlessOnlyOrForceSaySo) {
    Pack pack;
    const fs::path table = pack.folder.Write("saved.csv", SpreadsheetSaved(pack.root));
    const std::string before = TempFolder::Read(pack.root / "top.dat");

    const CliRun refused = Cli({"import", Utf8(table)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("top.dat: LapRecord \"1:02.3\" -> \"01:02.30\"; LapRecordQualify "
                               "\"1:01.9\" -> \"0:01:01.9\"; Tyre \"20000\" -> \"20,000\" look "
                               "like a spreadsheet's reformatting"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("Road America.DAT: LapRecordQualify \"1:01.9\" -> \"0.000716435\"; "
                               "Slot \"3\" -> \"03\"; Tyre \"20000\" -> \"20000.0\" look like"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("0 changed, 0 unchanged, 2 refused (see above)"), std::string::npos);
    EXPECT_TRUE(TempFolder::Read(pack.root / "top.dat") == before);

    // --only applies the edit and shows the rest without applying it.
    const CliRun only = Cli({"import", "--only", "Country", Utf8(table)});
    EXPECT_EQ(only.status, 0) << only.err;
    EXPECT_NE(only.err.find("top.dat: not in --only, so left as it is: LapRecord \"1:02.3\" -> "
                            "\"01:02.30\"; LapRecordQualify"),
              std::string::npos)
        << only.err;
    EXPECT_NE(only.err.find("1 changed, 1 unchanged"), std::string::npos) << only.err;
    TrackInfo expected = Sample();
    expected.Country = "Italy";
    EXPECT_EQ(ReadTrackInfo(pack.root / "top.dat").info, expected);
    EXPECT_EQ(ReadTrackInfo(pack.root / "Road America.DAT").info, Sample());
    EXPECT_EQ(Cli({"import", "--only", "Country,Colour", Utf8(table)}).status, 2);

    // A real edit of a lap time is an edit; --force writes the reformatting too.
    const fs::path edited = pack.folder.Write(
        "edited.csv", "file,LapRecord\r\n" + Utf8(pack.root / "top.dat") + ",1:01.250\r\n");
    EXPECT_EQ(Cli({"import", Utf8(edited)}).status, 0);
    EXPECT_EQ(ReadTrackInfo(pack.root / "top.dat").info.LapRecord, "1:01.250");
    EXPECT_EQ(Cli({"import", "--force", Utf8(table)}).status, 0);
    EXPECT_EQ(ReadTrackInfo(pack.root / "top.dat").info.LapRecord, "01:02.30");
}

TEST(Import, TablesInAnotherEncodingAreToldApartAndReadWhenNamed) {
    Pack pack;
    const std::string top = Utf8(pack.root / "top.dat");
    struct Case {
        const char* label;
        std::string bytes;
        const char* message;  // without --encoding
        const char* encoding; // the one that reads it
    };
    std::string utf16 = "\xFF\xFE";
    for (const char c : "file,Name\r\n" + top + ",Caf\xE9\r\n") {
        utf16 += c;
        utf16 += '\0';
    }
    for (const Case& c : {
             Case{"cp1252", "file,Name\r\n" + top + ",Caf\xE9\r\n",
                  "line 2 is not UTF-8 text: the table looks saved in the Windows code page 1252",
                  "cp1252"},
             Case{"utf-16", utf16, "it is saved as UTF-16 text", "utf-16"},
         }) {
        TempFolder::WriteFile(pack.root / "top.dat", TrackBytes(Sample()));
        const fs::path table = pack.folder.Write("t.csv", c.bytes);
        const CliRun refused = Cli({"import", Utf8(table)});
        EXPECT_EQ(refused.status, 1) << c.label;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << c.label << refused.err;
        EXPECT_NE(refused.err.find("save it as \"CSV UTF-8\""), std::string::npos) << c.label;
        EXPECT_EQ(ReadTrackInfo(pack.root / "top.dat").info, Sample()) << c.label;

        const CliRun read = Cli({"import", "--encoding", c.encoding, Utf8(table)});
        EXPECT_EQ(read.status, 0) << c.label << read.err;
        EXPECT_EQ(ReadTrackInfo(pack.root / "top.dat").info.Name, "Caf\xE9") << c.label;
    }
}

// NULs, ESC bytes, line breaks and formula-like values come out as plain text a spreadsheet
// cannot run, and an unedited table changes nothing.
TEST(Import, CsvOfDamagedAndFormulaLikeValuesRoundTripsExactly) {
    Pack pack;
    TrackInfo odd = Sample();
    odd.Name = "=HYPERLINK(\"http://x\",\"y\")";
    odd.Country = "+44";
    odd.Author = "@home";
    odd.Event = "-F1";
    static constexpr char kDesc[] = "C:\\new\\x1B\r\nline\0\0\x1B[2J\x81";
    odd.Desc = std::string(kDesc, sizeof kDesc - 1);
    TempFolder::WriteFile(pack.root / "top.dat", TrackBytes(odd));
    const std::string before = TempFolder::Read(pack.root / "top.dat");

    const CliRun shown = Cli({"show", "--csv", Utf8(pack.root)});
    EXPECT_EQ(shown.out.find_first_of(std::string("\0\x1B\x81", 3)), std::string::npos);
    EXPECT_NE(shown.out.find(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'+44,'@home,"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find(",C:\\new\\x5Cx1B\\x0D\\x0Aline\\x00\\x00\\x1B[2J\\u0081,"),
              std::string::npos)
        << shown.out;
    const fs::path table = pack.folder.Write("pack.csv", shown.out);
    const CliRun again = Cli({"import", Utf8(table)});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.rfind("0 changed, ", 0), 0u) << again.err;
    EXPECT_TRUE(TempFolder::Read(pack.root / "top.dat") == before);
}

TEST(Import, AFileNameWithAControlCharacterRefusesItsRow) {
    Pack pack;
    const std::string top = Utf8(pack.root / "top.dat");
    const nlohmann::json rows = {
        {{"file", top + std::string(1, '\0') + "../../etc/x"}, {"fields", {{"Year", "1"}}}},
        {{"file", top}, {"fields", {{"Country", "Wales"}}}},
    };
    const fs::path json = pack.folder.Write("t.json", rows.dump());
    const CliRun run = Cli({"import", Utf8(json)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("t.json: element 1: the file name holds the control character \\0"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 changed, 0 unchanged, 1 refused (see above)"), std::string::npos);
    TrackInfo expected = Sample();
    expected.Country = "Wales";
    EXPECT_EQ(ReadTrackInfo(pack.root / "top.dat").info, expected);

    const fs::path csv = pack.folder.Write("t.csv", "file,Year\r\n" + top + "\\x1B,1\r\n");
    const CliRun row = Cli({"import", Utf8(csv)});
    EXPECT_NE(row.err.find("t.csv: line 2: the file name holds the control character \\x1B"),
              std::string::npos)
        << row.err;
    EXPECT_EQ(ReadTrackInfo(pack.root / "top.dat").info, expected);
}

#ifndef _WIN32
// A FIFO named like a track, in a folder that is walked, is reported and never opened: a
// writer blocked in its open stays blocked.
TEST(Walk, AFifoInAPackIsReportedAndNeverOpened) {
    Pack pack;
    const fs::path fifo = pack.root / "nested" / "pipe.dat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> opened = false;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        opened = true;
        ::close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"show", "-r", Utf8(pack.root)},
             {"show", Utf8(fifo)},
             {"set", "-r", "--field", "Year=2001", Utf8(pack.root)},
             {"set", "--field", "Year=2001", Utf8(fifo)},
         }) {
        const CliRun run = Cli(arguments);
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_NE(run.err.find("pipe.dat: cannot be read: It is not a regular file"),
                  std::string::npos)
            << run.err;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(opened) << "a command opened the FIFO";
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    writer.join();
    ::close(reader);
}
#endif

} // namespace
} // namespace pennarow::cli
