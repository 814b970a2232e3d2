// The command line: option parsing in the process, and batch runs of the
// built program in a temporary folder (files, console lines, exit status,
// work folders). Every run has a private TMPDIR and a CPU-time limit, and
// none reads its standard input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_report.h"
#include "header_text.h"
#include "network_generator.h"
#include "test_support.h"

namespace talm {
namespace {

namespace fs = std::filesystem;

constexpr int kNormal = 0;
constexpr int kUsage = 64;
constexpr int kRefused = 65;
constexpr int kNoInput = 66;
constexpr int kCannotCreate = 73;
constexpr int kIoError = 74;

// Each run's limit: the example designs in well under a second.
const std::string kLimits = "ulimit -t 60";

std::string example() { return test::readFile(fs::path(TALM_SOURCE_DIR) / "examples" / "NETWORK.DAT"); }

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// `bytes` converted by the system's iconv command (not the program's converter).
std::string iconvText(const test::TempDir& dir, const std::string& bytes, const std::string& from,
                      const std::string& to) {
    test::writeFile(dir / "iconv.in", bytes);
    const std::string command = "iconv -f " + from + " -t " + to + " " + test::shellQuoted((dir / "iconv.in").string()) +
                                " > " + test::shellQuoted((dir / "iconv.out").string());
    if (std::system(command.c_str()) != 0) throw std::runtime_error("iconv failed: " + command);
    return test::readFile(dir / "iconv.out");
}

// Standard error without the warnings (the example's design leaves a few:
// a cover below the minimum where a larger pipe is matched at its crown,
// a drop above 1.5 m), for the tests of errors.
std::string withoutWarnings(const std::string& errors) {
    std::string kept;
    for (std::size_t at = 0; at < errors.size();) {
        const std::size_t end = std::min(errors.find('\n', at), errors.size());
        const std::string line = errors.substr(at, end - at + 1);
        if (line.find(": warning: ") == std::string::npos) kept += line;
        at = end + 1;
    }
    return kept;
}

// A folder with a private TMPDIR for the program's work folders.
struct BatchFolder {
    test::TempDir dir;
    fs::path tmp = dir / "tmp";
    BatchFolder() { fs::create_directories(tmp); }
    test::RunResult run(const std::string& arguments, const std::string& setup = "") {
        return test::runTalmCommand(dir.path(), arguments, "",
                                    kLimits + "; export TMPDIR=" + test::shellQuoted(tmp.string()) +
                                        (setup.empty() ? "" : "; " + setup));
    }
};

// The listing and summary of the example from the dialogue, for comparison.
struct DialogueFiles {
    std::string listing, summary;
};
const DialogueFiles& dialogueOfExample() {
    static const DialogueFiles files = [] {
        test::TempDir dir;
        test::writeFile(dir / "NETWORK.DAT", example());
        const test::RunResult run = test::runTalm(dir.path(), "NETWORK.DAT\n");
        EXPECT_EQ(run.status, kNormal) << run.console;
        return DialogueFiles{test::readFile(dir / "NETWORK.OUT"), test::readFile(dir / "NETWORK.SRT")};
    }();
    return files;
}

// ---------------------------------------------------------------------------
// Parsing

struct ParseRow {
    const char* fault;  // what the row catches
    std::vector<std::string> arguments;
    int status;                           // kNormal: a batch is run
    std::vector<std::string> inputs = {};  // of the batch
    std::string outputFolder = "";
    bool continueAfterError = true;
    OutputEncoding encoding = OutputEncoding::Cp949;
    bool printerCodes = true;
    InputEncoding inputEncoding = InputEncoding::Auto;
    Verbosity verbosity = Verbosity::Normal;
    bool keepWork = false;
    int jobs = 0;  // 0: the machine's cores
};

// Catches: options read only before the inputs, defaults other than the
// documented ones, values outside their lists accepted, a missing input
// list taken as a dialogue, help or version ending with a failure status.
TEST(CommandLine, ParsesOptionsAnywhere) {
    const ParseRow rows[] = {
        {"defaults", {"NET.DAT"}, kNormal, {"NET.DAT"}},
        {"options after inputs",
         {"A.DAT", "-o", "out", "B.DAT", "--continue=no", "--encoding=utf-8"},
         kNormal,
         {"A.DAT", "B.DAT"},
         "out",
         false,
         OutputEncoding::Utf8},
        {"values after a blank, short options",
         {"--printer-codes", "no", "--input-encoding", "cp949", "-q", "--keep-work", "N.DAT"},
         kNormal,
         {"N.DAT"},
         "",
         true,
         OutputEncoding::Cp949,
         false,
         InputEncoding::Cp949,
         Verbosity::Quiet,
         true},
        {"verbose, utf-8 input", {"-v", "--input-encoding=utf-8", "N.DAT"}, kNormal, {"N.DAT"}, "", true,
         OutputEncoding::Cp949, true, InputEncoding::Utf8, Verbosity::Verbose},
        {"a name with blanks and Hangul", {"우수 관망.DAT"}, kNormal, {"우수 관망.DAT"}},
        {"an input that looks like an option after --", {"--", "-x.DAT"}, kNormal, {"-x.DAT"}},
        {"no input", {"-q"}, kUsage},
        {"an empty input name (the run would take it for the dialogue)", {"A.DAT", ""}, kUsage},
        {"unknown option", {"--frobnicate", "N.DAT"}, kUsage},
        {"value outside its list", {"--continue=maybe", "N.DAT"}, kUsage},
        {"encoding outside its list", {"--encoding=latin1", "N.DAT"}, kUsage},
        {"quiet and verbose", {"-q", "-v", "N.DAT"}, kUsage},
        {.fault = "parts side by side", .arguments = {"N.DAT", "-j", "3"}, .status = kNormal, .inputs = {"N.DAT"},
         .jobs = 3},
        {.fault = "parts side by side, long", .arguments = {"--jobs=1", "N.DAT"}, .status = kNormal,
         .inputs = {"N.DAT"}, .jobs = 1},
        {"no job at all", {"-j", "0", "N.DAT"}, kUsage},
        {"jobs not a whole number", {"-j", "2.5", "N.DAT"}, kUsage},
        {"negative jobs", {"-j=-2", "N.DAT"}, kUsage},
        {"jobs without a number", {"N.DAT", "-j"}, kUsage},
        {"option without its value", {"N.DAT", "-o"}, kUsage},
        {"help", {"--help"}, kNormal},
        {"version", {"N.DAT", "--version"}, kNormal},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.fault);
        const ParsedCommandLine parsed = parseCommandLine(row.arguments);
        const bool batch = row.status == kNormal && !row.inputs.empty();
        ASSERT_EQ(parsed.batch.has_value(), batch) << parsed.text;
        if (!batch) {
            EXPECT_EQ(parsed.status, row.status) << parsed.text;
            EXPECT_EQ(parsed.toErrorStream, row.status != kNormal);
            EXPECT_FALSE(parsed.text.empty());
            continue;
        }
        const BatchOptions& o = *parsed.batch;
        EXPECT_EQ(o.inputs, row.inputs);
        EXPECT_EQ(o.outputFolder, row.outputFolder);
        EXPECT_EQ(o.continueAfterError, row.continueAfterError);
        EXPECT_EQ(o.encoding, row.encoding);
        EXPECT_EQ(o.printerCodes, row.printerCodes);
        EXPECT_EQ(o.inputEncoding, row.inputEncoding);
        EXPECT_EQ(o.verbosity, row.verbosity);
        EXPECT_EQ(o.keepWork, row.keepWork);
        EXPECT_EQ(o.jobs, row.jobs);
    }
}

// Catches: an optional value taken from the next argument (the input read
// as the export's name), a value after "=" lost, a repeated export or a
// storm model without its SWMM model accepted, a scale that is not a
// positive number accepted.
TEST(CommandLine, ExportOptions) {
    struct Row {
        const char* fault;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> inputs = {};
        std::optional<std::string> csv = {}, trace = {}, svg = {}, swmm = {};
        bool storm = false;
        double exaggeration = 10.0;
    };
    const Row rows[] = {
        {"value only after =", {"--csv", "NET.DAT"}, kNormal, {"NET.DAT"}, ""},
        {"values, options after the input",
         {"--csv=out/net.csv", "NET.DAT", "--trace=-", "--svg", "--swmm=models", "--swmm-storm",
          "--profile-exaggeration", "2.5"},
         kNormal,
         {"NET.DAT"},
         "out/net.csv",
         "-",
         "",
         "models",
         true,
         2.5},
        {"an export twice", {"--csv=a.csv", "--csv=b.csv", "NET.DAT"}, kUsage},
        {"storm without its model", {"--swmm-storm", "NET.DAT"}, kUsage},
        {"zero scale", {"--profile-exaggeration=0", "NET.DAT"}, kUsage},
        {"negative scale", {"--profile-exaggeration=-2", "NET.DAT"}, kUsage},
        {"storm with its model alone", {"--swmm", "--swmm-storm", "NET.DAT"}, kNormal, {"NET.DAT"}, {}, {}, {}, "",
         true},
        {"storm with profiles but without its model", {"--svg", "--swmm-storm", "NET.DAT"}, kUsage},
        {"scale not a number", {"--profile-exaggeration=nan", "NET.DAT"}, kUsage},
        {"infinite scale", {"--profile-exaggeration=1e999", "NET.DAT"}, kUsage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        const ParsedCommandLine parsed = parseCommandLine(row.arguments);
        ASSERT_EQ(parsed.batch.has_value(), row.status == kNormal) << parsed.text;
        if (!parsed.batch) {
            EXPECT_EQ(parsed.status, row.status);
            continue;
        }
        const ExportRequest& x = parsed.batch->exports;
        EXPECT_EQ(parsed.batch->inputs, row.inputs);
        EXPECT_EQ(x.csv, row.csv);
        EXPECT_EQ(x.trace, row.trace);
        EXPECT_EQ(x.svg, row.svg);
        EXPECT_EQ(x.swmm, row.swmm);
        EXPECT_FALSE(x.json || x.xlsx || x.html);
        EXPECT_EQ(x.swmmStorm, row.storm);
        EXPECT_EQ(x.profileExaggeration, row.exaggeration);
    }
}

// Catches: help without the defaults or the exit-status table, a version
// that depends on the build.
TEST(CommandLine, HelpAndVersion) {
    const std::string help = parseCommandLine({"--help"}).text;
    for (const char* text : {"--output-dir", "--continue", "default yes", "default cp949", "default auto", "64",
                             "65", "66", "70", "73", "74", "worst"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    EXPECT_EQ(parseCommandLine({"--version"}).text, std::string("talm ") + TALM_VERSION + "\n");
}

// ---------------------------------------------------------------------------
// Console lines

// Catches: an error place editors cannot jump to (line of the input, part
// and pipe), explanations run into the error line, a Hangul text left in code
// page 949 on a UTF-8 console, or a UTF-8 file name transcoded twice.
TEST(CommandLine, ErrorLinesInCompilerForm) {
    RunError atLine;
    atLine.file = "NET.DAT";
    atLine.line = 39;
    atLine.text = "columns 24-38: \"3.0x\" cannot be read as a number";
    EXPECT_EQ(errorLines(atLine, OutputEncoding::Cp949),
              std::vector<std::string>{"NET.DAT:39: error: columns 24-38: \"3.0x\" cannot be read as a number"});

    RunError atPipe;
    atPipe.file = "관망.DAT";  // the user's name, UTF-8 already
    atPipe.part = 'B';
    atPipe.pipe = "T03 - T04";
    atPipe.text = "Controll V over range \xB5\xB5\xB7\xCE";  // "도로" in code page 949
    atPipe.details = {"    The velocity is fixed by V.", "", "    Remove V."};
    EXPECT_EQ(errorLines(atPipe, OutputEncoding::Utf8),
              (std::vector<std::string>{"관망.DAT: part B, pipe T03 - T04: error: Controll V over range 도로",
                                        "  The velocity is fixed by V.", "  Remove V."}));

    RunError atPart;
    atPart.file = "NET.DAT";
    atPart.part = 'C';
    atPart.text = "Part not find";
    EXPECT_EQ(errorLines(atPart, OutputEncoding::Cp949)[0], "NET.DAT: part C: error: Part not find");

    RunError atFile;
    atFile.file = "NOPE.DAT";
    atFile.text = "Cannot open file NOPE.DAT";
    EXPECT_EQ(errorLines(atFile, OutputEncoding::Cp949)[0], "NOPE.DAT: error: Cannot open file NOPE.DAT");
}

// Catches: a summary line that counts failed parts as designed, hides a
// stop, or names files that were not written.
TEST(CommandLine, SummaryLine) {
    RunOutcome normal;
    normal.partsDesigned = 3;
    normal.pipesDesigned = 62;
    EXPECT_EQ(summaryLine("NETWORK.DAT", normal, {"NETWORK.OUT", "NETWORK.SRT"}),
              "NETWORK.DAT: 3 parts, 62 pipes designed, 0 failed -> NETWORK.OUT, NETWORK.SRT");

    RunOutcome stopped;
    stopped.partsDesigned = 1;
    stopped.partsFailed = 1;
    stopped.pipesDesigned = 1;
    stopped.stoppedEarly = true;
    stopped.status = kRefused;
    EXPECT_EQ(summaryLine("N.DAT", stopped, {"N.OUT", "N.SRT"}),
              "N.DAT: 2 parts, 1 pipe designed, 1 failed, stopped -> N.OUT, N.SRT");

    RunOutcome nothing;
    nothing.stoppedEarly = true;
    nothing.status = kNoInput;
    EXPECT_EQ(summaryLine("N.DAT", nothing, {}), "N.DAT: 0 parts, 0 pipes designed, 0 failed, stopped -> no file written");
}

// Catches: a bar drawn when not asked (standard error not a terminal), a
// bar left on screen under the next line, counts that do not follow the run.
TEST(CommandLine, ProgressBar) {
    std::ostringstream off;
    ProgressBar silent(off, false, "N.DAT", std::chrono::milliseconds(0));
    silent.partRead('A', 4);
    silent.pipeDone(4, 4);
    silent.clear();
    EXPECT_EQ(off.str(), "");

    std::ostringstream on;
    ProgressBar bar(on, true, "N.DAT", std::chrono::milliseconds(0));
    bar.partRead('A', 3);
    bar.partDone();
    bar.partRead('B', 4);  // within the redraw interval: not drawn again
    const std::string first = "\rN.DAT [" + std::string(30, '.') + "] part A 0/3 pipes, 0 parts done";
    bar.clear();
    EXPECT_EQ(on.str(), first + "\r" + std::string(first.size() - 1, ' ') + "\r");
}

// ---------------------------------------------------------------------------
// Batch runs of the built program

// Catches: a batch listing or summary that differs by one byte from the
// dialogue's, outputs not put in the folder of -o (nor the folder created),
// work files left in the user's folder or in TMPDIR, the console line.
TEST(Batch, ExampleWithOutputFolderGivesTheDialoguesBytes) {
    BatchFolder f;
    test::writeFile(f.dir / "NETWORK.DAT", example());
    const test::RunResult run = f.run("-o 'out/lists' NETWORK.DAT");
    EXPECT_EQ(run.status, kNormal) << run.errors;
    EXPECT_EQ(run.console, "NETWORK.DAT: 3 parts, 62 pipes designed, 0 failed, 5 warnings -> out/lists/NETWORK.OUT, "
                           "out/lists/NETWORK.SRT\n");
    // Nothing but the warnings the summary line counts (their texts: Checks tests).
    EXPECT_EQ(withoutWarnings(run.errors), "");
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 5);
    EXPECT_EQ(test::readFile(f.dir / "out/lists/NETWORK.OUT"), dialogueOfExample().listing);
    EXPECT_EQ(test::readFile(f.dir / "out/lists/NETWORK.SRT"), dialogueOfExample().summary);
    EXPECT_EQ(namesIn(f.dir / "out/lists"), (std::set<std::string>{"NETWORK.OUT", "NETWORK.SRT"}));
    EXPECT_EQ(namesIn(f.dir.path()), (std::set<std::string>{"NETWORK.DAT", "MESSAGE", "console.in", "console.out",
                                                             "console.err", "console.status", "out", "tmp"}));
    EXPECT_EQ(namesIn(f.tmp), std::set<std::string>{});
}

// Catches: a stem cut to 8 characters or at the first dot, names with blanks
// or Hangul refused, outputs not beside an input in another folder.
TEST(Batch, StemsAndFolders) {
    BatchFolder f;
    fs::create_directories(f.dir / "sub");
    test::writeFile(f.dir / "sub" / "우수 관망.v2.DAT", example());
    test::writeFile(f.dir / "JUNGANGRO2024", example());
    const test::RunResult run = f.run("-q 'sub/우수 관망.v2.DAT' JUNGANGRO2024");
    EXPECT_EQ(run.status, kNormal) << run.errors;
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(test::readFile(f.dir / "sub" / "우수 관망.v2.OUT"), dialogueOfExample().listing);
    EXPECT_EQ(test::readFile(f.dir / "JUNGANGRO2024.OUT"), dialogueOfExample().listing);
    EXPECT_TRUE(fs::exists(f.dir / "JUNGANGRO2024.SRT"));
}

// Catches: two runs started at once in one folder sharing work files (one
// listing then holds the other's pipes) or one refusing because of the other.
TEST(Batch, TwoRunsAtOnceInOneFolder) {
    BatchFolder f;
    // The second network: the example without its third part.
    const std::string full = example();
    const std::string shorter = full.substr(0, full.find("PART C"));
    test::writeFile(f.dir / "ONE.DAT", full);
    test::writeFile(f.dir / "TWO.DAT", shorter);
    // The listing of the shorter network from the dialogue, run alone.
    {
        test::TempDir alone;
        test::writeFile(alone / "TWO.DAT", shorter);
        ASSERT_EQ(test::runTalm(alone.path(), "TWO.DAT\n").status, kNormal);
        test::writeFile(f.dir / "expected-two.out", test::readFile(alone / "TWO.OUT"));
    }
    const std::string talm = test::shellQuoted(TALM_EXE);
    const std::string command = "cd " + test::shellQuoted(f.dir.path().string()) + " && " + kLimits +
                                " && export TMPDIR=tmp && for i in 1 2 3; do " + talm + " ONE.DAT > one.$i 2>&1 & " +
                                talm + " TWO.DAT > two.$i 2>&1 & wait; cp ONE.OUT one.out.$i; cp TWO.OUT two.out.$i; done";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    for (const char* i : {"1", "2", "3"}) {
        SCOPED_TRACE(i);
        EXPECT_NE(test::readFile(f.dir / (std::string("one.") + i)).find("\nONE.DAT: 3 parts, 62 pipes designed, 0 failed, 5 warnings -> "),
                  std::string::npos);
        EXPECT_NE(test::readFile(f.dir / (std::string("two.") + i)).find("\nTWO.DAT: 2 parts, 57 pipes designed, 0 failed, 4 warnings -> "),
                  std::string::npos);
        EXPECT_EQ(test::readFile(f.dir / (std::string("one.out.") + i)), dialogueOfExample().listing);
        EXPECT_EQ(test::readFile(f.dir / (std::string("two.out.") + i)), test::readFile(f.dir / "expected-two.out"));
    }
    EXPECT_EQ(namesIn(f.tmp), std::set<std::string>{});
}

// Catches: a run stopped by bad input emptying or replacing the earlier
// good listing and summary, or leaving temporary or work files behind.
TEST(Batch, StoppedRunKeepsEarlierFiles) {
    BatchFolder f;
    test::writeFile(f.dir / "NET.OUT", "EARLIER LISTING\r\n");
    test::writeFile(f.dir / "NET.SRT", "EARLIER SUMMARY\r\n");
    // A typo in the header's VMAX field.
    const std::string typo = replaced(example(), "  VMAX VMIN                   3.000000",
                                      "  VMAX VMIN                   3.0x0000");
    test::writeFile(f.dir / "NET.DAT", typo);
    const test::RunResult run = f.run("NET.DAT");
    EXPECT_EQ(run.status, kRefused);
    EXPECT_EQ(run.console, "NET.DAT: 0 parts, 0 pipes designed, 0 failed, stopped -> no file written\n");
    // The VMAX line is line 39 of the example.
    EXPECT_TRUE(run.errors.starts_with("NET.DAT:39: error: columns 24-38: ")) << run.errors;
    EXPECT_EQ(test::readFile(f.dir / "NET.OUT"), "EARLIER LISTING\r\n");
    EXPECT_EQ(test::readFile(f.dir / "NET.SRT"), "EARLIER SUMMARY\r\n");
    EXPECT_EQ(namesIn(f.dir.path()),
              (std::set<std::string>{"NET.DAT", "NET.OUT", "NET.SRT", "MESSAGE", "console.in", "console.out",
                                     "console.err", "console.status", "tmp"}));
    EXPECT_EQ(namesIn(f.tmp), std::set<std::string>{});
}

// Catches: a failed part ending with 0, the continue answer ignored (later
// parts designed after "no", or not after "yes"), a design error without
// its part and pipe or its explanation.
TEST(Batch, FailedPartAndContinueAnswer) {
    BatchFolder f;
    // A given velocity above VMAX (3.0 m/s) in part B.
    test::writeFile(f.dir / "NET.DAT", replaced(example(), "S04-S05  0.52  58.0  23.50  23.05  SEONGSAN-RO\r\n",
                                                "S04-S05  0.52  58.0  23.50  23.05  SEONGSAN-RO  V5.0\r\n"));
    const std::string error = "NET.DAT: part B, pipe S04 - S05: error: ";
    const test::RunResult yes = f.run("NET.DAT");
    EXPECT_EQ(yes.status, kRefused);
    // Parts A (45 pipes) and C (5 pipes) designed.
    EXPECT_EQ(yes.console, "NET.DAT: 3 parts, 50 pipes designed, 1 failed, 5 warnings -> NET.OUT, NET.SRT\n");
    EXPECT_TRUE(withoutWarnings(yes.errors).starts_with(error)) << yes.errors;
    EXPECT_NE(yes.errors.find("\n  The actual (part-full) velocity of a pipe with a given velocity V\n"),
              std::string::npos)
        << yes.errors;

    const test::RunResult no = f.run("--continue=no NET.DAT");
    EXPECT_EQ(no.status, kRefused);
    EXPECT_EQ(no.console, "NET.DAT: 2 parts, 45 pipes designed, 1 failed, 4 warnings, stopped -> NET.OUT, NET.SRT\n");
    EXPECT_TRUE(withoutWarnings(no.errors).starts_with(error)) << no.errors;
    EXPECT_EQ(namesIn(f.tmp), std::set<std::string>{});
}

// Catches: a value refused while the part is read reported without the
// input line that holds it.
TEST(Batch, RefusedPipeValueNamesItsLine) {
    BatchFolder f;
    const std::string line = "S04-S05  0.52  58.0  23.50  23.05  SEONGSAN-RO\r\n";
    const std::string text = example();
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    const long number = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    test::writeFile(f.dir / "NET.DAT", replaced(text, line, "S04-S05  -0.52  58.0  23.50  23.05  SEONGSAN-RO\r\n"));
    const test::RunResult run = f.run("NET.DAT");
    EXPECT_EQ(run.status, kRefused);
    EXPECT_TRUE(withoutWarnings(run.errors).starts_with("NET.DAT:" + std::to_string(number) + ": error: Area is below zero S04"))
        << run.errors;
}

// Catches: an exit status that does not tell the cause, or a batch status
// that is not the worst of its inputs (one row per status; 70, a fault of
// the program itself, has no input that causes it).
TEST(Batch, ExitStatusTable) {
    struct Row {
        const char* cause;
        std::string arguments;
        int status;
        std::string error;  // start of standard error
        std::string setup = "";
    };
    const Row rows[] = {
        {"normal end", "NET.DAT", kNormal, ""},
        {"unknown option", "--frobnicate NET.DAT", kUsage, "talm: error: "},
        {"no job to design the parts", "-j 0 NET.DAT", kUsage,
         "talm: error: -j 0: the number of parts designed side by side must be a whole number from 1 to 256\n"},
        {"jobs not a number", "--jobs=two NET.DAT", kUsage,
         "talm: error: -j two: the number of parts designed side by side must be a whole number from 1 to 256\n"},
        {"two inputs writing one listing", "NET.DAT sub/NET.DAT -o out", kUsage,
         "talm: error: NET.DAT and sub/NET.DAT would both write out/NET.OUT; nothing was run"},
        {"two inputs writing one export", "--csv=all.csv NET.DAT X.DAT", kUsage,
         "talm: error: NET.DAT and X.DAT would both write all.csv; nothing was run"},
        {"two inputs of one stem writing profiles into one folder", "--svg=pics NET.DAT sub/NET.DAT -o out", kUsage,
         "talm: error: NET.DAT and sub/NET.DAT would both write "},
        {"an input overwritten by its own export", "--csv=NET.DAT NET.DAT", kUsage,
         "talm: error: input NET.DAT would be overwritten by its own export"},
        {"a later input named like an earlier input's model of a part", "--swmm NET.DAT NET_A.inp", kUsage,
         "talm: error: input NET_A.inp would be overwritten by an output of NET.DAT"},
        {"an earlier input named like a later input's profile", "--svg sub/X_B_1.svg X.DAT -o sub", kUsage,
         "talm: error: input sub/X_B_1.svg would be overwritten by an output of X.DAT"},
        {"refused input, with a good one", "NET.DAT BAD.DAT", kRefused, "BAD.DAT:39: error: "},
        {"missing input, worse than a refused one", "BAD.DAT NOPE.DAT", kNoInput, "BAD.DAT:39: error: "},
        {"output folder cannot be created", "-o NET.DAT/out NET.DAT", kCannotCreate,
         "NET.DAT/out: error: cannot create the output folder"},
        {"export folder cannot be created", "--swmm=NET.DAT/models NET.DAT", kCannotCreate,
         "NET.DAT/models: error: "},
        {"listing cannot be written", "NOPE.DAT NET.DAT", kIoError, "NOPE.DAT: error: ", "ulimit -f 8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cause);
        BatchFolder f;
        fs::create_directories(f.dir / "sub");
        test::writeFile(f.dir / "NET.DAT", example());
        test::writeFile(f.dir / "sub" / "NET.DAT", example());
        test::writeFile(f.dir / "X.DAT", example());
        test::writeFile(f.dir / "BAD.DAT", replaced(example(), "  VMAX VMIN                   3.000000",
                                                   "  VMAX VMIN                   3.0x0000"));
        const test::RunResult run = f.run(row.arguments, row.setup);
        EXPECT_EQ(run.status, row.status) << run.errors;
        EXPECT_TRUE(withoutWarnings(run.errors).starts_with(row.error)) << run.errors;
        if (row.status == kUsage || row.error.starts_with("NET.DAT/out")) {
            EXPECT_FALSE(fs::exists(f.dir / "NET.OUT"));
            EXPECT_EQ(run.console, "");
        }
        EXPECT_EQ(namesIn(f.tmp), std::set<std::string>{});
    }
}

// Catches: exports not written beside the listing (or where named), not
// read from the run just designed, not listed on the console line, written
// after a run that stopped before any part, or a trace on standard output
// mixed into the console line.
TEST(Batch, ExportsOfEachInput) {
    BatchFolder f;
    test::writeFile(f.dir / "NET.DAT", example());
    test::writeFile(f.dir / "BAD.DAT", replaced(example(), "  VMAX VMIN                   3.000000",
                                               "  VMAX VMIN                   3.0x0000"));
    const test::RunResult run = f.run("--csv -o out NET.DAT --json --svg BAD.DAT");
    EXPECT_EQ(run.status, kRefused) << run.errors;
    EXPECT_EQ(run.console,
              "NET.DAT: 3 parts, 62 pipes designed, 0 failed, 5 warnings -> out/NET.OUT, out/NET.SRT, out/NET.csv, out/NET.json, "
              "out/NET_*.svg (11 files)\n"
              "BAD.DAT: 0 parts, 0 pipes designed, 0 failed, stopped -> no file written\n")
        << run.errors;
    // One CSV row per pipe of the example, after the heading line.
    const std::string csv = test::readFile(f.dir / "out" / "NET.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 62);
    EXPECT_NE(test::readFile(f.dir / "out" / "NET.json").find("\"T14\""), std::string::npos);
    EXPECT_TRUE(fs::exists(f.dir / "out" / "NET_A_1.svg"));
    // Nothing of the stopped input: its stem names no file.
    for (const auto& e : fs::recursive_directory_iterator(f.dir.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("BAD.") && e.path().filename() != "BAD.DAT") << e.path();
    EXPECT_FALSE(fs::exists(f.dir / "out" / "BAD.csv"));

    const test::RunResult traced = f.run("--trace=- --json=named.json NET.DAT");
    EXPECT_EQ(traced.status, kNormal) << traced.errors;
    EXPECT_TRUE(traced.console.starts_with("A T01 - T02  ")) << traced.console.substr(0, 200);
    EXPECT_TRUE(
        traced.console.ends_with("\nNET.DAT: 3 parts, 62 pipes designed, 0 failed, 5 warnings -> NET.OUT, NET.SRT, named.json\n"));
    EXPECT_EQ(test::readFile(f.dir / "named.json"), test::readFile(f.dir / "out" / "NET.json"));
}

// Catches: a UTF-8 input cut into fields before its conversion (Hangul of
// three bytes against the two of code page 949), automatic detection missing
// a file with or without a byte-order mark, a character outside code page
// 949 reported without its line.
TEST(Batch, Utf8InputGivesTheCp949Listing) {
    std::string utf8 = example();
    for (const auto& [road, hangul] : {std::pair{"SINCHON-GIL", "신촌길"}, std::pair{"JUNGANG-RO", "중앙로"},
                                       std::pair{"SEONGSAN-RO", "성산로"}, std::pair{"GONGDAN-GIL", "공단길"}})
        utf8 = replaced(utf8, road, hangul);
    BatchFolder f;
    const std::string cp949 = iconvText(f.dir, utf8, "UTF-8", "CP949");
    test::writeFile(f.dir / "TWIN.DAT", cp949);
    const test::RunResult twin = test::runTalm(f.dir.path(), "TWIN.DAT\n");
    ASSERT_EQ(twin.status, kNormal) << twin.console;
    const std::string expected = test::readFile(f.dir / "TWIN.OUT");
    ASSERT_NE(expected.find("\xC1\xDF\xBE\xD3\xB7\xCE"), std::string::npos);  // "중앙로" in code page 949

    test::writeFile(f.dir / "PLAIN.DAT", utf8);
    test::writeFile(f.dir / "MARKED.DAT", "\xEF\xBB\xBF" + utf8);
    const test::RunResult run = f.run("-q PLAIN.DAT MARKED.DAT");
    EXPECT_EQ(run.status, kNormal) << run.errors;
    EXPECT_EQ(test::readFile(f.dir / "PLAIN.OUT"), expected);
    EXPECT_EQ(test::readFile(f.dir / "MARKED.OUT"), expected);

    // An emoji in the road name of the first pipe of part B.
    const std::string outside = replaced(utf8, "S01-S02  0.72  55.0  24.80  24.35  성산로",
                                         "S01-S02  0.72  55.0  24.80  24.35  성산로\xF0\x9F\x98\x80");
    test::writeFile(f.dir / "EMOJI.DAT", outside);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(outside.begin(), outside.begin() + outside.find("S01-S02"), '\n'));
    const test::RunResult bad = f.run("EMOJI.DAT");
    EXPECT_EQ(bad.status, kRefused);
    EXPECT_TRUE(bad.errors.starts_with("EMOJI.DAT:" + std::to_string(line) + ": error: ")) << bad.errors;
    EXPECT_NE(bad.errors.find("U+1F600"), std::string::npos) << bad.errors;
    EXPECT_FALSE(fs::exists(f.dir / "EMOJI.OUT"));
}

// Catches: a UTF-8 listing or summary that is not the code page 949 one
// transcoded record for record, a listing without printer codes that loses
// its page breaks or keeps an escape record.
TEST(Batch, OutputEncodingAndPrinterCodes) {
    BatchFolder f;
    test::writeFile(f.dir / "NET.DAT", example());
    const test::RunResult utf8 = f.run("--encoding=utf-8 NET.DAT");
    ASSERT_EQ(utf8.status, kNormal) << utf8.errors;
    EXPECT_EQ(test::readFile(f.dir / "NET.OUT"), iconvText(f.dir, dialogueOfExample().listing, "CP949", "UTF-8"));
    EXPECT_EQ(test::readFile(f.dir / "NET.SRT"), iconvText(f.dir, dialogueOfExample().summary, "CP949", "UTF-8"));

    const test::RunResult plain = f.run("--printer-codes=no NET.DAT");
    ASSERT_EQ(plain.status, kNormal) << plain.errors;
    const std::string listing = test::readFile(f.dir / "NET.OUT");
    const std::string original = dialogueOfExample().listing;
    EXPECT_EQ(listing.find('\x1b'), std::string::npos);
    ASSERT_NE(original.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\f'), std::count(original.begin(), original.end(), '\f'));
}

// Catches: --keep-work not keeping the work files of a stopped run or not
// saying where, the verbose lines missing, the summary line run into the
// last console line.
TEST(Batch, KeepWorkAndVerbose) {
    BatchFolder f;
    test::writeFile(f.dir / "NET.DAT", replaced(example(), "S04-S05  0.52  58.0  23.50  23.05  SEONGSAN-RO\r\n",
                                                "S04-S05  0.52  58.0  23.50  23.05  SEONGSAN-RO  V5.0\r\n"));
    const test::RunResult run = f.run("--keep-work -v --continue=no NET.DAT");
    EXPECT_EQ(run.status, kRefused) << run.errors;
    const std::string note = "talm: NET.DAT: work files kept in ";
    const std::size_t at = run.errors.find(note);
    ASSERT_NE(at, std::string::npos) << run.errors;
    const fs::path work = run.errors.substr(at + note.size(), run.errors.find('\n', at) - at - note.size());
    EXPECT_EQ(work.parent_path(), f.tmp);
    EXPECT_EQ(namesIn(work), (std::set<std::string>{"$$$.$$$", "$$2.$$$", "$$4.$$$"}));
    EXPECT_NE(run.console.find("  Part B Reading ...."), std::string::npos);
    EXPECT_NE(run.console.find("\nNET.DAT: 2 parts, 45 pipes designed, 1 failed, 4 warnings, stopped -> NET.OUT, NET.SRT\n"),
              std::string::npos)
        << run.console;

    // After a normal end too, the work files stay.
    test::writeFile(f.dir / "GOOD.DAT", example());
    const test::RunResult good = f.run("--keep-work GOOD.DAT");
    EXPECT_EQ(good.status, kNormal) << good.errors;
    const std::size_t kept = good.errors.find("talm: GOOD.DAT: work files kept in ");
    ASSERT_NE(kept, std::string::npos) << good.errors;
    const std::size_t from = kept + std::string("talm: GOOD.DAT: work files kept in ").size();
    EXPECT_EQ(namesIn(good.errors.substr(from, good.errors.find('\n', from) - from)),
              (std::set<std::string>{"$$$.$$$", "$$2.$$$", "$$4.$$$"}));
}

// Standard error goes out in large pieces when it is no terminal; sent to
// one file with standard output, every line must still stand where it was
// written. Catches warnings held back past the next part's lines or past the
// summary line, or a line of standard output overtaking them, in a run of
// several parts with -v (whose lines go to standard output) and with thousands
// of warnings (more than the held buffer).
TEST(Batch, OneConsoleFileKeepsTheOrderOfBothStreams) {
    BatchFolder f;
    test::writeFile(f.dir / "NET.DAT", example());
    std::string network = test::headerText();
    for (const char mark : std::string_view("ABCDEF")) network += test::generatedPart(mark, 1500, 40u + static_cast<unsigned>(mark));
    test::writeFile(f.dir / "BIG.DAT", network);
    const std::string command = "cd " + test::shellQuoted(f.dir.path().string()) + " && " + kLimits +
                                " && export TMPDIR=tmp && " + test::shellQuoted(TALM_EXE) +
                                " -v NET.DAT > both.txt 2>&1 && " + test::shellQuoted(TALM_EXE) + " BIG.DAT -j 2 > big.txt 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);

    // The example: part A's warnings after its last pipe and before part B, part C's before the summary.
    const std::string both = test::readFile(f.dir / "both.txt");
    const std::size_t lastPipeOfA = both.find("T14   - T15");
    const std::size_t warningOfA = both.find("NET.DAT: part A, pipe T14 - T15: warning: ");
    const std::size_t partB = both.find("Part B Reading");
    const std::size_t warningOfC = both.find("NET.DAT: part C, pipe K04 - K05: warning: ");
    const std::size_t summary = both.find("\nNET.DAT: 3 parts, 62 pipes designed, 0 failed, 5 warnings -> ");
    ASSERT_NE(summary, std::string::npos) << both;
    EXPECT_LT(lastPipeOfA, warningOfA) << both;
    EXPECT_LT(warningOfA, partB) << both;
    EXPECT_LT(partB, warningOfC) << both;
    EXPECT_LT(warningOfC, summary) << both;

    // The large run: every warning line whole, in part order, then the summary line last.
    const std::string big = test::readFile(f.dir / "big.txt");
    std::size_t lines = 0, at = 0;
    char lastPart = 0;
    while (at < big.size()) {
        const std::size_t end = big.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "an unfinished last line";
        const std::string line = big.substr(at, end - at);
        at = end + 1;
        if (at == big.size()) {
            EXPECT_EQ(line.rfind("BIG.DAT: 6 parts, 9000 pipes designed, 0 failed, ", 0), 0u) << line;
            break;
        }
        ASSERT_EQ(line.rfind("BIG.DAT: part ", 0), 0u) << line;
        ASSERT_NE(line.find(": warning: "), std::string::npos) << line;
        const char part = line[std::string("BIG.DAT: part ").size()];
        ASSERT_GE(part, lastPart) << line;
        lastPart = part;
        ++lines;
    }
    EXPECT_GT(lines * 100, std::size_t{1} << 16) << "fewer warnings than the held buffer holds";
}

}  // namespace
}  // namespace talm
