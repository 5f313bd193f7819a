// SPDX-License-Identifier: GPL-3.0-or-later
// The commands end to end, in this process, on folders of real track files.

#include "commands.h"
#include "output.h"
#include "table.h"

#include <pennarow/codepage.h>
#include <pennarow/info_block.h>
#include <pennarow/track_file.h>

#include "cli_run.h"
#include "sample_track.h"
#include "temp_folder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform.h"

#include <pennarow/long_paths.h>

#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pennarow::cli {
namespace {

namespace fs = std::filesystem;
using testing::Sample;
using testing::TempFolder;
using testing::TrackBytes;

using testing::Cli;
using testing::CliRun;
using testing::Utf8;

// A name outside ASCII: on Linux bytes that are not UTF-8 at all, on Windows a character
// outside the ANSI code page.
fs::path OddName() {
#ifdef _WIN32
    return fs::path(L"\u0100\u20AC.dat");
#else
    // The byte FF never occurs in UTF-8, so this name cannot be written out as UTF-8 text and read
    // back as the same name.
    return fs::path("odd\xFF.dat");
#endif
}

// Compares a whole file without printing its bytes, which would bury the failure.
::testing::AssertionResult Holds(const fs::path& file, const std::string& bytes) {
    const std::string read = TempFolder::Read(file);
    if (read == bytes)
        return ::testing::AssertionSuccess();
    // The four-iterator form stops at the end of the shorter string, so a file cut to its first 10
    // bytes is reported as differing from byte 10 instead of being read past its end.
    const auto at = std::mismatch(read.begin(), read.end(), bytes.begin(), bytes.end());
    return ::testing::AssertionFailure()
           << Utf8(file) << " holds " << read.size() << " bytes, not " << bytes.size()
           << "; they differ from byte " << (at.first - read.begin());
}

TrackInfo Second() {
    // Differs from Sample() in the name alone. The name is held as Windows-1252, where E9 is one
    // byte; the tests expect the two bytes C3 A9 for it in the program's output.
    TrackInfo info = Sample();
    info.Name = "Caf\xE9 Ring";
    return info;
}

// a.dat a track; b.DAT a track; c.dat without a block; d.dat a block cut short after the
// magic; x.dat a folder; notes.txt ignored; sub/e.dat a track in a subfolder; the odd name.
struct Pack {
    // Has to stay above `root`: members are initialised in the order they are declared, and `root`
    // is built from this folder's path.
    TempFolder folder;
    fs::path root = folder.path() / "pack";
    Pack() {
        // Creates "pack" as well, the parent of both folders. The name x.dat matches the pattern
        // for track files, so only its being a folder can keep it out of a listing.
        fs::create_directories(root / "x.dat");
        fs::create_directories(root / "sub");
        TempFolder::WriteFile(root / "a.dat", TrackBytes(Sample()));
        TempFolder::WriteFile(root / "b.DAT", TrackBytes(Second()));
        TempFolder::WriteFile(root / "c.dat", "plain text, no block");
        TempFolder::WriteFile(root / "d.dat", "#ZQ3INFO|Name|Cut");
        // Holds a valid block on purpose: if it were listed, the choice would be going by content
        // and not by the ending of the name.
        TempFolder::WriteFile(root / "notes.txt", TrackBytes(Sample()));
        TempFolder::WriteFile(root / "sub" / "e.dat", TrackBytes(Sample()));
        TempFolder::WriteFile(root / OddName(), TrackBytes(Sample()));
    }
    // Without a name this gives the folder itself, so `pack.Path()` is the argument for the whole
    // pack. The result is UTF-8, as the commands expect their arguments.
    std::string Path(const fs::path& name = {}) const {
        return Utf8(name.empty() ? root : root / name);
    }
};

TEST(Show, JsonListsEveryDatFileInNameOrder) {
    Pack pack;
    // Without -r, sub/e.dat must not appear. The missing file is named after the folder, so its
    // entry is expected behind the five from the folder.
    const CliRun run = Cli({"show", "--json", pack.Path(), pack.Path("missing.dat")});
    EXPECT_EQ(run.status, 1) << "c.dat holds no block and missing.dat is not there";
    const nlohmann::json json = nlohmann::json::parse(run.out);
    ASSERT_TRUE(json.is_array());
    std::vector<std::string> names;
    for (const auto& element : json)
        names.push_back(fs::path(element["file"].get<std::string>()).filename().string());
    // Byte order: upper case before lower; the odd name sorts last; x.dat and sub/ are folders.
    ASSERT_EQ(names.size(), 6u) << run.out;
    EXPECT_EQ(names[0], "a.dat");
    EXPECT_EQ(names[1], "b.DAT");
    EXPECT_EQ(names[2], "c.dat");
    EXPECT_EQ(names[3], "d.dat");
    // Index 4 is the odd name. It is not compared here because its text differs by platform; its
    // fields, and on Linux its path, are checked below.
    EXPECT_EQ(names[5], "missing.dat");

    EXPECT_EQ(json[0]["file"], pack.Path("a.dat"));
    EXPECT_EQ(json[0]["fields"]["LapRecordQualify"], "1:01.9");
    EXPECT_EQ(json[1]["fields"]["Name"], "Caf\xC3\xA9 Ring");
    // A file without a block keeps its place in the array with an outcome, so indexes still line
    // up with the files walked.
    EXPECT_EQ(json[2]["outcome"], "NotSupported");
    // A damaged block gives what the reader finds: the Name runs on through the buffer's padding.
    EXPECT_EQ(json[3]["fields"]["Name"].get<std::string>().substr(0, 4), "Cut ");
    EXPECT_EQ(json[4]["fields"]["Name"], "Oval");
    EXPECT_EQ(json[5]["outcome"], "ReadFailed");
    // The complaints go to the error output, which leaves the standard output parseable as JSON
    // even when some files fail.
    EXPECT_NE(run.err.find("c.dat: holds no info block"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing.dat: cannot be read"), std::string::npos) << run.err;
#ifndef _WIN32
    // The three bytes EF BF BD are U+FFFD, standing in for the single byte FF that is not UTF-8.
    EXPECT_EQ(json[4]["file"], pack.Path() + "/odd\xEF\xBF\xBD.dat");
#endif
}

TEST(Show, RecursiveWalksSubfoldersInTheirPlace) {
    Pack pack;
    // The CSV is read back with the parser that `import` relies on, so the test also shows that
    // the two agree on the format.
    const CliRun run = Cli({"show", "--csv", "-r", pack.Path()});
    const Table table = ParseCsvTable(run.out);
    ASSERT_EQ(table.error, "");
    std::vector<std::string> names;
    // row.file is UTF-8, hence u8path. The generic form uses forward slashes on both platforms,
    // which lets "sub/e.dat" be compared as it stands.
    for (const TableRow& row : table.rows)
        names.push_back(fs::relative(fs::u8path(row.file), pack.root).generic_string());
    // Five rows: a.dat, b.DAT, d.dat, the odd name and sub/e.dat. Unlike the JSON, the CSV has no
    // row for c.dat, which is why d.dat is at index 2.
    ASSERT_EQ(names.size(), 5u) << run.out;
    EXPECT_EQ(names[0], "a.dat");
    EXPECT_EQ(names[2], "d.dat");
    // In its place by name: before the odd name on Windows ("s" < "Ā"), after it on Linux.
    EXPECT_NE(std::find(names.begin(), names.end(), "sub/e.dat"), names.end());
    // The file column is kept apart in `file`, so index 0 of the changes is the first field
    // column, Name.
    EXPECT_EQ(table.rows[1].changes[0].value, "Caf\xC3\xA9 Ring");
    // c.dat has no row but still counts as a failure in the status.
    EXPECT_EQ(run.status, 1);
}

TEST(Show, HumanFormatAndExitStatus) {
    Pack pack;
    const CliRun one = Cli({"show", pack.Path("a.dat"), pack.Path("b.DAT")});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "");
    // Takes the first line with its newline, so the path has to stand alone there.
    EXPECT_EQ(one.out.substr(0, one.out.find('\n') + 1), pack.Path("a.dat") + "\n");
    EXPECT_NE(one.out.find("\n  Name:             Oval\n"), std::string::npos) << one.out;
    // The doubled newline is the blank line between two files; the second path must follow it
    // directly.
    EXPECT_NE(
        one.out.find("\n\n" + pack.Path("b.DAT") + "\n  Name:             Caf\xC3\xA9 Ring\n"),
        std::string::npos)
        << one.out;
}

TEST(Usage, ErrorsGiveTwoAndHelpWritesNothing) {
    Pack pack;
    // In order: no command, an unknown command, no path, two formats at once, no field to set, an
    // unknown field, a field without "=", the same field twice, a refused size, and a track given
    // where a table is due. Each has to end in 2, which tells a wrong command line from work that
    // failed, where the status is 1.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {},
             {"frobnicate"},
             {"show"},
             {"show", "--json", "--csv", pack.Path()},
             {"set", pack.Path("a.dat")},
             {"set", "--field", "Colour=red", pack.Path("a.dat")},
             {"set", "--field", "Year", pack.Path("a.dat")},
             {"set", "--field", "Year=1", "--field", "Year=2", pack.Path("a.dat")},
             {"new", "--size", "3999", pack.Path("n.dat")},
             {"import", pack.Path("a.dat")},
         }) {
        const CliRun run = Cli(arguments);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(run.err, "") << ::testing::PrintToString(arguments);
    }
    for (const char* command : {"show", "set", "import", "new"}) {
        // For `new` this matters most, as it takes the name of a file to make: "--help" must not
        // be taken for one.
        const CliRun run = Cli({command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage:"), std::string::npos) << command;
    }
    EXPECT_EQ(Cli({"--version"}).out.substr(0, 13), "pennarow-cli ");
    EXPECT_FALSE(fs::exists("--help")) << "new --help made a file";
    // Several of the wrong command lines above name a.dat, and one names n.dat. Both checks show
    // that arguments are refused before any file is touched.
    EXPECT_TRUE(Holds(pack.root / "a.dat", TrackBytes(Sample())));
    EXPECT_FALSE(fs::exists(pack.root / "n.dat"));
}

TEST(Set, ChangesOnlyTheNamedFieldsOfEachFile) {
    Pack pack;
    TrackInfo odd = Sample();
    // An array rather than a pointer, because the text has a NUL inside: a string built from a
    // pointer would end there. `sizeof` counts the closing NUL too, hence the 1 taken off below.
    static constexpr char kOddDesc[] = "tab\there, NUL\0 and \x81"; // written back as read
    odd.Desc = std::string(kOddDesc, sizeof kOddDesc - 1);
    TempFolder::WriteFile(pack.root / "a.dat", TrackBytes(odd));
    // Author is given as UTF-8, C3 AB, and has to reach the file as the single byte EB, as the
    // expected value below has it.
    const CliRun run = Cli({"set", "--field", "Year=2001", "--field", "Author=Zo\xC3\xAB",
                            pack.Path("a.dat"), pack.Path("b.DAT")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Each pair is copied into the loop, then given the same two edits. Comparing whole files
    // means that a change to another field, or to bytes outside the block, fails the test as well.
    for (auto [name, info] : {std::pair{"a.dat", odd}, std::pair{"b.DAT", Second()}}) {
        info.Year = "2001";
        info.Author = "Zo\xEB";
        EXPECT_TRUE(Holds(pack.root / name, TrackBytes(info))) << name;
    }
}

TEST(Set, RefusalsLeaveTheFileByteIdenticalAndTheOthersAreDone) {
    struct Case {
        const char* name;
        std::string field;
        const char* message;
    };
    // U+0100 (C4 80) is valid UTF-8 without a Windows-1252 byte, while a lone E9 is not UTF-8 at
    // all, so the two need different messages. The 990 characters are refused for another reason
    // than the longer value before them: the block could be written, but reading it would give a
    // different value.
    for (const Case& c : {
             Case{"bar", "Desc=a|b", "holds a \"|\""},
             Case{"code page", "Name=\xC4\x80", "code page lacks"},
             Case{"not utf-8", "Name=\xE9", "not UTF-8"},
             Case{"too long", "Desc=" + std::string(kMaxValueCharacters, 'd'), "4039 characters"},
             Case{"read back", "Desc=" + std::string(990, 'd'), "would read back as"},
         }) {
        // A new pack for each case, so that a file wrongly written in one case cannot affect the
        // next.
        Pack pack;
        TempFolder::WriteFile(pack.root / "b.DAT", TrackBytes(Sample()));
        const CliRun run = Cli({"set", "--field", c.field, pack.Path("a.dat")});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << c.name;
        EXPECT_TRUE(Holds(pack.root / "a.dat", TrackBytes(Sample()))) << c.name;
    }

    // One file refused, one without a block, one missing: the good one is still written.
    Pack pack;
    // The good file comes last, after a file without a block, a folder and a missing file, so it
    // is reached only if none of these stops the run.
    const CliRun run = Cli({"set", "--field", "Year=2001", pack.Path("c.dat"), pack.Path("x.dat"),
                            pack.Path("gone.dat"), pack.Path("a.dat")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Holds(pack.root / "c.dat", "plain text, no block"));
    // `set` must not create a file that is not there.
    EXPECT_FALSE(fs::exists(pack.root / "gone.dat"));
    TrackInfo expected = Sample();
    expected.Year = "2001";
    // `expected` keeps the year for the next step too: the same file is changed again, and the
    // forced write must leave the 2001 in place.
    EXPECT_TRUE(Holds(pack.root / "a.dat", TrackBytes(expected)));

    // --force writes a bar as typed.
    EXPECT_EQ(Cli({"set", "--force", "--field", "Desc=a|b", pack.Path("a.dat")}).status, 0);
    expected.Desc = "a|b";
    EXPECT_TRUE(Holds(pack.root / "a.dat", TrackBytes(expected)));
}

TEST(Set, DryRunPrintsTheChangesAndWritesNothing) {
    Pack pack;
    const CliRun run = Cli({"set", "--dry-run", "--field", "Year=2001", "--field", "Name=Oval",
                            pack.Path("a.dat"), pack.Path("b.DAT")});
    EXPECT_EQ(run.status, 0) << run.err;
    // a.dat is already called "Oval", so only its year is listed. For b.DAT the name comes before
    // the year although the command line has them the other way round: the order does not follow
    // the arguments.
    EXPECT_EQ(run.out, pack.Path("a.dat") + "\n  Year: \"1999\" -> \"2001\"\n" +
                           pack.Path("b.DAT") + "\n  Name: \"Caf\xC3\xA9 Ring\" -> \"Oval\"\n" +
                           "  Year: \"1999\" -> \"2001\"\n");
    EXPECT_TRUE(Holds(pack.root / "a.dat", TrackBytes(Sample())));
    EXPECT_TRUE(Holds(pack.root / "b.DAT", TrackBytes(Second())));
}

TEST(Set, CheckRefusesValuesTheLabelsDoNotAllowBeforeAnyWrite) {
    Pack pack;
    // Two of the three values are wrong and both are reported, so checking does not stop at the
    // first. The lap record passes and gets no message.
    const CliRun run = Cli({"set", "--check", "--field", "Laps=200", "--field", "Year=98/99",
                            "--field", "LapRecord=1:21.046", pack.Path("a.dat"),
                            pack.Path("b.DAT")});
    EXPECT_EQ(run.status, 1);
    // Two files are named but each message appears once: the values are checked ahead of the
    // files, and one bad value holds back the writes to both.
    EXPECT_EQ(run.err, "pennarow-cli: --check: Laps 200 is outside 3-126\n"
                       "pennarow-cli: --check: Year \"98/99\" is not digits only\n"
                       "pennarow-cli: nothing was written\n");
    EXPECT_TRUE(Holds(pack.root / "a.dat", TrackBytes(Sample())));
    EXPECT_TRUE(Holds(pack.root / "b.DAT", TrackBytes(Second())));

    // Values that pass are written as without --check; without it nothing is checked.
    EXPECT_EQ(Cli({"set", "--check", "--field", "Laps=126", pack.Path("a.dat")}).status, 0);
    EXPECT_EQ(Cli({"set", "--field", "Laps=200", pack.Path("b.DAT")}).status, 0);
    TrackInfo a = Sample();
    a.Laps = "126";
    TrackInfo b = Second();
    b.Laps = "200";
    EXPECT_TRUE(Holds(pack.root / "a.dat", TrackBytes(a)));
    EXPECT_TRUE(Holds(pack.root / "b.DAT", TrackBytes(b)));
}

// show, an edit of one value, import: exactly that value changes, in that file only.
void RoundTrip(const std::vector<std::string>& format, const std::string& tableName,
               const std::string& from, const std::string& to) {
    Pack pack;
    std::vector<std::string> show{"show"};
    show.insert(show.end(), format.begin(), format.end());
    show.push_back(pack.Path());
    const CliRun shown = Cli(show);
    ASSERT_EQ(shown.status, 1); // c.dat
    std::string table = shown.out;
    // Only the first match is edited. That is enough because b.DAT alone carries this name in the
    // pack; a table without it stops the helper here.
    const std::size_t at = table.find(from);
    ASSERT_NE(at, std::string::npos) << table;
    table.replace(at, from.size(), to);
    // The table is written beside the pack folder, not in it.
    const fs::path tableFile = pack.folder.Write(tableName, table);
    const std::string before = TempFolder::Read(pack.root / "a.dat");

    // A Linux name that is not UTF-8 is shown with U+FFFD, so its row names no file; that row
    // fails and the others are still done.
#ifdef _WIN32
    const int status = 0;
#else
    const int status = 1;
#endif
    // The dry run comes first and b.DAT is compared right after it. Otherwise a dry run that wrote
    // the file would be hidden by the real import, which leaves the same bytes.
    const CliRun dry = Cli({"import", "--dry-run", Utf8(tableFile)});
    EXPECT_EQ(dry.status, status) << dry.err;
    EXPECT_NE(dry.out.find("  Name: \"Caf\xC3\xA9 Ring\" -> \"Caf\xC3\xA9 Circuit\"\n"),
              std::string::npos)
        << dry.out;
    // A row whose values equal those in the file is reported as unchanged, not passed over in
    // silence.
    EXPECT_NE(dry.out.find("a.dat: no change\n"), std::string::npos) << dry.out;
    EXPECT_TRUE(Holds(pack.root / "b.DAT", TrackBytes(Second())));

    const CliRun run = Cli({"import", Utf8(tableFile)});
    EXPECT_EQ(run.status, status) << run.err;
    // Compares two truths: the message has to be there where a row is expected to fail and absent
    // where none is, so an unexpected complaint on Windows fails too.
    EXPECT_EQ(run.err.find("cannot be read") != std::string::npos, status == 1) << run.err;
    TrackInfo expected = Second();
    expected.Name = "Caf\xE9 Circuit";
    EXPECT_TRUE(Holds(pack.root / "b.DAT", TrackBytes(expected)));
    EXPECT_TRUE(Holds(pack.root / "a.dat", before));
    // Holds on both platforms for different reasons: on Windows the row finds the file and changes
    // nothing, on Linux the row does not lead to it.
    EXPECT_TRUE(Holds(pack.root / OddName(), TrackBytes(Sample())));
}

TEST(Import, CsvRoundTripChangesExactlyWhatWasEdited) {
    RoundTrip({"--csv"}, "pack.csv", "Caf\xC3\xA9 Ring", "Caf\xC3\xA9 Circuit");
}

TEST(Import, CsvWithAByteOrderMarkRoundTrips) {
    // The mark stands right before the header, so `import` has to drop it; left in, it would
    // become part of the first column's name and "file" would not be found.
    RoundTrip({"--csv", "--bom"}, "pack.csv", "Caf\xC3\xA9 Ring", "Caf\xC3\xA9 Circuit");
}

TEST(Import, JsonRoundTripChangesExactlyWhatWasEdited) {
    // The ending is in upper case to show that letter case in the table's name does not matter.
    RoundTrip({"--json"}, "pack.JSON", "Caf\xC3\xA9 Ring", "Caf\xC3\xA9 Circuit");
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// --bom asks for the mark anywhere; on Windows a CSV written into an empty file has it unasked
// (Excel reads a file without one in the ANSI code page), but never a listing appended to a
// file, a console or a pipe, nor the JSON.
TEST(Show, CsvByteOrderMark) {
    Pack pack;
    const CliRun asked = Cli({"show", "--csv", "--bom", pack.Path("a.dat")});
    EXPECT_EQ(asked.out.substr(0, 3), kByteOrderMark);
    EXPECT_EQ(asked.out.substr(3, 5), "file,");
    // Output collected in a string gets no mark unless asked, on Windows too.
    EXPECT_EQ(Cli({"show", "--csv", pack.Path("a.dat")}).out.substr(0, 5), "file,");
    // A mark asked for with JSON is a wrong command line, hence 2 and not 1.
    EXPECT_EQ(Cli({"show", "--json", "--bom", pack.Path("a.dat")}).status, 2);

    // The mode decides the case: "wb" starts an empty file, "ab" adds to one that has text. Both
    // are binary, so the C runtime leaves line ends as they are written.
    const auto showInto = [&](const fs::path& file, const char* mode) {
        std::FILE* stream = std::fopen(file.string().c_str(), mode);
        {
            // The inner braces end the output object before the stream is closed, so it never
            // outlives the stream. The file is read only after fclose has flushed it.
            StreamOutput out(stream);
            StringOutput err;
            RunCli({"show", "--csv", pack.Path("a.dat")}, out, err);
        }
        std::fclose(stream);
        return TempFolder::Read(file);
    };
    const fs::path fresh = pack.folder.path() / "fresh.csv";
    const fs::path appended = pack.folder.Write("appended.csv", "earlier\r\n");
#ifdef _WIN32
    EXPECT_EQ(showInto(fresh, "wb").substr(0, 8), std::string(kByteOrderMark) + "file,");
#else
    EXPECT_EQ(showInto(fresh, "wb").substr(0, 5), "file,");
#endif
    // Nine bytes of earlier text and the five of "file,": a mark between them would push the
    // header out of these 14 bytes.
    EXPECT_EQ(showInto(appended, "ab").substr(0, 14), "earlier\r\nfile,");
}

TEST(Import, ABadTableWritesNothing) {
    Pack pack;
    // The third line has one cell where the header has two, while the second line is a good change
    // to a.dat. That a.dat stays as it was shows that the whole table is parsed before the first
    // write.
    const fs::path table = pack.folder.Write(
        "t.csv", "file,Year\r\n" + pack.Path("a.dat") + ",2001\r\n" + pack.Path("b.DAT") + "\r\n");
    const CliRun run = Cli({"import", Utf8(table)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
    EXPECT_TRUE(Holds(pack.root / "a.dat", TrackBytes(Sample())));
    // A table that is not there is failed work, so the status is 1 and not 2.
    EXPECT_EQ(Cli({"import", Utf8(pack.folder.path() / "none.csv")}).status, 1);
}

TEST(New, MakesATrackAndRefusesAnExistingFile) {
    TempFolder folder;
    const fs::path file = folder.path() / "n\xC3\xA9w.dat";
    // The path goes in as the text Utf8() gives, and the checks below turn that same text back
    // into a path, so both sides name one file whatever the platform makes of the narrow name
    // above.
    const CliRun run = Cli(
        {"new", "--field", "Name=Caf\xC3\xA9", "--field", "Laps=12", "--size", "4100", Utf8(file)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = TempFolder::Read(fs::u8path(Utf8(file)));
    ASSERT_EQ(bytes.size(), 4100u);
    TrackInfo expected;
    expected.Name = "Caf\xE9";
    expected.Laps = "12";
    // Padding with zeros up to kBlockSize gives the exact start of the file. The size asked for,
    // 4100, is checked apart from it.
    std::string block = ComposeBlock(expected);
    block.resize(kBlockSize, '\0');
    EXPECT_EQ(bytes.substr(0, kBlockSize), block);
    // Reading the file back checks the other direction: the fields that were not given must come
    // out as in a default TrackInfo.
    EXPECT_EQ(ReadTrackInfo(fs::u8path(Utf8(file))).info, expected);

    const CliRun again = Cli({"new", "--field", "Name=Other", Utf8(file)});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    // The bytes are compared as well as the message, since a refusal after opening the file for
    // writing could already have emptied it.
    EXPECT_EQ(TempFolder::Read(fs::u8path(Utf8(file))), bytes);

    // A bar is refused here as it is by `set`, and the refusal must not leave a new file behind.
    const CliRun bar = Cli({"new", "--field", "Desc=a|b", Utf8(folder.path() / "bar.dat")});
    EXPECT_EQ(bar.status, 1);
    EXPECT_FALSE(fs::exists(folder.path() / "bar.dat"));
    // Neither fields nor a size are required; the file is then exactly one block long.
    EXPECT_EQ(Cli({"new", Utf8(folder.path() / "plain.dat")}).status, 0);
    EXPECT_EQ(fs::file_size(folder.path() / "plain.dat"), kBlockSize);
}

#ifdef _WIN32

// No shell expands wildcards on Windows, so the program does, in the last part of a name.
TEST(Wildcards, MatchNamesLetterCaseAsideLeavingHiddenOnesOut) {
    Pack pack;
    fs::create_directories(pack.root / "Tracks");
    TempFolder::WriteFile(pack.root / "Tracks" / "X.Dat", TrackBytes(Sample()));
    // Would match "*.dat" and "h*" by name. Once it is marked hidden, it must be missing from the
    // first and leave the second without a match.
    TempFolder::WriteFile(pack.root / "h.dat", TrackBytes(Sample()));
    ASSERT_TRUE(::SetFileAttributesW((pack.root / "h.dat").c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::string root = pack.Path() + "\\";
    struct Case {
        std::string argument;
        Expansion outcome;
        std::vector<std::string> paths;
    };
    // x.dat is a folder; the odd name sorts last, letter case aside.
    std::vector<std::string> tracks{root + "a.dat", root + "b.DAT", root + "c.dat",
                                    root + "d.dat", root + "x.dat"};
    // Copied before the odd name is added: that name has two characters before the dot, and "?"
    // stands for exactly one.
    const std::vector<std::string> oneLetter = tracks;
    tracks.push_back(root + Utf8(OddName()));
    // The part before the last separator comes back as typed, while the matched part takes its
    // spelling from the disk: "tracks\*.dat" gives "tracks\X.Dat", and "/b*" keeps its slash. A
    // name without wildcards comes back unchanged. A wildcard in a folder part has an outcome of
    // its own, not NoMatch. The question mark in a leading "\\?\" belongs to the prefix and must
    // not count as a wildcard.
    for (const Case& c : std::vector<Case>{
             {root + "*.dat", Expansion::Paths, tracks},
             {root + "*.DAT", Expansion::Paths, tracks},
             {root + "?.D?t", Expansion::Paths, oneLetter},
             {root + "A*", Expansion::Paths, {root + "a.dat"}},
             {pack.Path() + "/b*", Expansion::Paths, {pack.Path() + "/b.DAT"}},
             {root + "tracks\\*.dat", Expansion::Paths, {root + "tracks\\X.Dat"}},
             {root + "T*", Expansion::Paths, {root + "Tracks"}},
             {root + "*.txt", Expansion::Paths, {root + "notes.txt"}},
             {root + "a.dat", Expansion::Paths, {root + "a.dat"}},
             {root + "h*", Expansion::NoMatch, {}},
             {root + "*.xyz", Expansion::NoMatch, {}},
             {root + "missing\\*.dat", Expansion::NoMatch, {}},
             {root + "T*\\*.dat", Expansion::WildcardInFolder, {}},
             {"\\\\?\\" + root + "a*", Expansion::Paths, {"\\\\?\\" + root + "a.dat"}},
         }) {
        const ExpandedArgument expanded = ExpandArgument(c.argument);
        EXPECT_EQ(expanded.outcome, c.outcome) << c.argument;
        EXPECT_EQ(expanded.paths, c.paths) << c.argument;
    }

    // Relative to the current folder, as typed at a prompt; a pattern that matches nothing is
    // an error of its own, and the other arguments are still done.
    const fs::path before = fs::current_path();
    fs::current_path(pack.root);
    const CliRun set = Cli({"set", "--field", "Year=2001", "Tracks\\*.DAT", "*.none"});
    // "T*" matches the folder Tracks, which is then listed like a folder given by name.
    const CliRun show = Cli({"show", "--csv", "T*", "*.none"});
    fs::current_path(before);
    EXPECT_EQ(set.status, 1);
    // The count covers X.Dat alone: a pattern without a match is an error, not an unchanged file.
    EXPECT_EQ(set.err,
              "pennarow-cli: *.none: no file or folder matches\n1 changed, 0 unchanged\n");
    EXPECT_EQ(ReadTrackInfo(pack.root / "Tracks" / "X.Dat").info.Year, "2001");
    EXPECT_EQ(show.status, 1);
    EXPECT_NE(show.out.find("Tracks\\X.Dat,"), std::string::npos) << show.out;
    EXPECT_EQ(Cli({"show", root + "*.none"}).out, "");
}

// The C runtime's listing stops at 260 characters; a walk past them must not skip in silence.
TEST(Show, RecursiveWalkReachesPastTheOldPathLimit) {
    Pack pack;
    fs::path folder = pack.root / "sub";
    // 300 is well past the limit of 260. The folders are made one by one inside the loop because
    // CreateDirectoryW creates only the last part of a path.
    while (folder.native().size() < 300) {
        folder /= L"a folder with a long name to pass the limit";
        ASSERT_TRUE(::CreateDirectoryW(SystemPath(folder).c_str(), nullptr));
    }
    // Written under a short path and then moved, so that of the two steps only the move has to
    // deal with the long one.
    const fs::path made = pack.folder.Write("deep.dat", TrackBytes(Second()));
    ASSERT_TRUE(::MoveFileW(made.c_str(), SystemPath(folder / L"deep.dat").c_str()));
    const CliRun run = Cli({"show", "--csv", "-r", pack.Path("sub")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The expected text is built from the plain path, so the listing must not show any prefix used
    // to get past the limit.
    EXPECT_NE(run.out.find(Utf8(folder / L"deep.dat") + ",Caf\xC3\xA9 Ring,"), std::string::npos)
        << run.out;
    // Finding the file is not enough; `set` has to open and rewrite it under the same long path.
    const CliRun set = Cli({"set", "--field", "Year=2001", Utf8(folder / L"deep.dat")});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(ReadTrackInfo(folder / L"deep.dat").info.Year, "2001");
}

TEST(Usage, SlashQuestionMarkIsHelp) {
    // Accepted on its own and after a command. For `show` and `set` it must win over being taken
    // as a path, whose "?" would otherwise be a wildcard.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"/?"}, {"show", "/?"}, {"set", "/?"}}) {
        const CliRun run = Cli(arguments);
        EXPECT_EQ(run.status, 0) << arguments.size();
        EXPECT_NE(run.out.find("Usage:"), std::string::npos) << arguments.size();
    }
}

#endif

} // namespace
} // namespace pennarow::cli
