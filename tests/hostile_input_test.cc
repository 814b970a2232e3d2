// Hostile and careless inputs, run through the built program in a temporary
// directory: one table, each row with the files before the run, the console
// answers, and the sound outcome (exit status, the files after the run byte
// for byte or by their content, the key words of the console report).
//
// Every row also keeps the invariants of any run: no file of the user's
// changes unless the row says so, the stop line ends the console, a run that
// ends with 0 leaves no work file and its listing holds no NaN or Inf.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace talm {
namespace {

namespace fs = std::filesystem;

const std::string kStop = "\nStop - Program terminated.\n";
const std::string kPrompt = "\nINPUT FILE NAME = ";
constexpr int kNormal = 0;   // exit status of a normal end
constexpr int kRefused = 65;  // exit status of a refused input or an abandoned part
constexpr int kNoInput = 66;  // exit status of an input that cannot be opened
const char* const kWorkFiles[] = {"$$$.$$$", "$$2.$$$", "$$4.$$$"};

// What a file must look like after the run.
struct FileCheck {
    enum How { Same, Absent, Has, Lacks } how;
    std::string name;
    std::string text = "";  // for Has and Lacks
};

struct Row {
    const char* fault;                           // the fault this row catches
    std::map<std::string, std::string> before;  // files in the folder before the run
    std::string answers;                         // console input
    int status;                                  // exit status
    std::vector<std::string> words;              // key words of the console after the prompt
    std::vector<FileCheck> after;                // files after the run (others of `before` stay the same)
    bool shippedMessages = true;                 // the shipped MESSAGE file in the folder (else none, or one of `before`)
    std::function<void(const fs::path&)> prepare = {};  // makes what `before` cannot hold (a named pipe, a link)
};

// One pipe that designs without any limit or control value.
const std::string kOnePipe = "A1-A2 0.50 40.0 20.00 19.80 ROAD\r\n";
// A small flow in a given large box, with the ground rising.
const std::string kSmallFlowInLargeBox = "A1-A2 0.02 65.7 22.59 22.69 RD B10.0\r\n";

std::string input(const std::string& network, const test::HeaderOptions& o = {}) {
    return test::headerText(o) + network;
}

std::string header(const test::HeaderOptions& o) { return test::headerText(o); }

// The header text with one line replaced.
std::string headerWith(const std::string& line, const std::string& replacement) {
    std::string h = test::headerText();
    const std::size_t at = h.find(line);
    if (at == std::string::npos) throw std::logic_error("no header line " + line);
    return h.replace(at, line.size(), replacement);
}

// Every line end of `text` (CR LF) replaced by `end`.
std::string withLineEnds(std::string text, const std::string& end) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t crlf = text.find("\r\n", at);
        if (crlf == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, crlf - at) + end;
        at = crlf + 2;
    }
    return out;
}

std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

test::HeaderOptions descendingPipes() {
    test::HeaderOptions o;
    o.pipes = {{0.60, 0.047}, {0.50, 0.035}, {0.40, 0.030}};
    return o;
}

// Two boxes whose typed products (1.68, 2.55 m2) are not the single-precision
// products of their single-precision width and height.
test::HeaderOptions smallBoxes() {
    test::HeaderOptions o;
    o.boxes.insert(o.boxes.begin(), {{1, 1.2, 1.4, 0.20}, {1, 1.5, 1.7, 0.25}});
    return o;
}

// The square-root (Ishiguro) intensity formula: I = 583.9 / (sqrt(t) + 0.866).
test::HeaderOptions ishiguro() {
    test::HeaderOptions o;
    o.IFINT = 3;
    o.RA = 583.9;
    o.RB = 0.866;
    return o;
}

// Formula code 2 with the Talbot constants of the example: I = 6378 / t^34,
// an intensity that underflows to zero within the design.
test::HeaderOptions clevelandWithTalbotConstants() {
    test::HeaderOptions o;
    o.IFINT = 2;
    return o;
}

// The box 2 x 2.5 x 2.0 m among the boxes; Manning (1) or Kutter (2).
test::HeaderOptions largeBox(int formula) {
    test::HeaderOptions o;
    o.boxes.insert(o.boxes.begin() + 2, {2, 2.5, 2.0, 0.40});
    o.IFCIR = o.IFBOX = formula;
    return o;
}

// Kutter with n = 0.03 and a 0.2 m pipe (R = 0.05 m): the slope for 0.8 m/s
// lies above twice the Manning slope.
test::HeaderOptions roughSmallPipes() {
    test::HeaderOptions o;
    o.IFCIR = 2;
    o.roughness = 0.03;
    o.DMIN = 0.2;
    o.pipes.insert(o.pipes.begin(), {0.20, 0.020});
    return o;
}

test::HeaderOptions velocityLimits(double VMAX, double VMIN) {
    test::HeaderOptions o;
    o.VMAX = VMAX;
    o.VMIN = VMIN;
    return o;
}

std::vector<Row> rows() {
    return {
        {"a NUL inside a header field cuts the report at the NUL",
         {{"DATA.TXT", headerWith("  formula code             1\r\n",
                                  "  formula code         " + std::string(" 1\0 2", 5) + "\r\n") +
                           "PART A\r\n"}},
         "DATA.TXT\n",
         kRefused,
         {"DATA.TXT, line 5, columns 24-28: \" 1\\x00 2\" cannot be read as a number"},
         {{FileCheck::Absent, "$$$.$$$"}}},
        {"lines ended by a lone CR read as one line (end of file after line 1)",
         {{"DATA.TXT", withLineEnds(input("PART A\r\n" + kOnePipe), "\r")}},
         "DATA.TXT\n",
         kNormal,
         {"Writing  Part A"},
         {{FileCheck::Has, "DATA.OUT", "ROAD         A A1   - A2"}}},
        {"many DOS end-of-file marks before the network taken as the end, or scanned again for each",
         {{"DATA.TXT", header({}) + repeated("\x1a\r\n", 100000) + "PART A\r\n" + kOnePipe}},
         "DATA.TXT\n",
         kNormal,
         {"Writing  Part A"},
         {{FileCheck::Has, "DATA.OUT", "ROAD         A A1   - A2"}}},
        {"a circular size list in descending order accepted (every pipe gets the first size)",
         {{"DATA.TXT", input("PART A\r\n" + kOnePipe, descendingPipes())}},
         "DATA.TXT\n",
         kRefused,
         {"Header line 50 of DATA.TXT", "pipe diameter 0.5 m follows 0.6 m", "smallest diameter up"},
         {{FileCheck::Absent, "$$$.$$$"}}},
        {"VMAX of zero accepted and reported later as an overflow",
         {{"DATA.TXT", input("PART A\r\n" + kOnePipe, velocityLimits(0.0, 0.0))}},
         "DATA.TXT\n",
         kRefused,
         {"Header line 39 of DATA.TXT", "VMAX 0 m/s must be above zero"},
         {{FileCheck::Absent, "$$$.$$$"}}},
        {"a typed box product refused because the single product rounds to another real",
         {{"DATA.TXT", input("PART A\r\nA1-A2 0.50 40.0 20.00 19.80 ROAD B1.68\r\n"
                             "A2-A3 0.50 40.0 19.80 19.60 ROAD B2.55\r\n",
                             smallBoxes())}},
         "DATA.TXT\n",
         kNormal,
         {"Writing  Part A"},
         {{FileCheck::Has, "DATA.OUT", "A A1   - A2 "}, {FileCheck::Has, "DATA.OUT", "  1@ 1.2 x 1.4  "},
          {FileCheck::Has, "DATA.OUT", "  1@ 1.5 x 1.7  "}}},
        {"a B that no box has stops without a line of its own when the message file is missing",
         {{"DATA.TXT", input("PART A\r\nA1-A2 0.50 40.0 20.00 19.80 ROAD B9.0\r\n")}},
         "DATA.TXT\n",
         kRefused,
         {"\a\n    Error !! Controll B 9.000 is not in the size table, pipe A1    - A2   ",
          "The message file \"MESSAGE\" was not found"},
         {{FileCheck::Absent, "DATA.OUT"}},
         false},
        {"one unreadable line in the message file hides the explanations behind it",
         {{"DATA.TXT", input("PART A\r\nA1-A2 0.50 40.0 20.00 19.80 ROAD D0.65\r\n")},
          {"MESSAGE", " 1ONE\r\nxxNOT A NUMBER\r\n 8THE DIAMETER IS NOT LISTED\r\n99\r\n"}},
         "DATA.TXT\n",
         kRefused,
         {"\n    THE DIAMETER IS NOT LISTED"},
         {{FileCheck::Absent, "DATA.OUT"}},
         false},
        {"a node named ENDFL silently drops every later line, other parts too",
         {{"DATA.TXT", input("PART A\r\nENDFL-A2 0.50 40.0 20.00 19.80 ROAD\r\nPART B\r\n" + kOnePipe)}},
         "DATA.TXT\n",
         kRefused,
         {"Line 72 of DATA.TXT: node ENDFL is read as ENDFL", "Rename the node"},
         {{FileCheck::Absent, "DATA.OUT"}}},
        {"six-character names cut to five join separate lines into one chain",
         {{"DATA.TXT", input("PART A\r\nR00011-R00020 0.50 40.0 20.00 19.80 ROAD\r\n"
                             "R00021-R00030 0.50 40.0 20.00 19.80 ROAD\r\n")}},
         "DATA.TXT\n",
         kRefused,
         {"Nodes R00020 (line 72) and R00021 (line 73) of part A", "are both R0002"},
         {{FileCheck::Absent, "DATA.OUT"}}},
        {"network values without a decimal point or with an exponent read as something else than typed",
         {{"DATA.TXT", input("PART A\r\nA1-A2 0.50 46 20.00 19.80 ROAD S4e-3\r\n")}},
         "DATA.TXT\n",
         kNormal,
         {"Writing  Part A"},
         {{FileCheck::Has, "DATA.OUT", "      .50     46.00      7.00 "},
          {FileCheck::Has, "DATA.OUT", "     4.348     4.000 "}}},
        {"a negative area designed as a negative flow",
         {{"DATA.TXT", input("PART A\r\nA1-A2 -0.50 40.0 20.00 19.80 ROAD\r\n")}},
         "DATA.TXT\n",
         kRefused,
         {"Error !! Area is below zero A1    - A2", "zero or more"},
         {{FileCheck::Absent, "DATA.OUT"}}},
        {"a negative T under the square-root intensity formula designed as NaN",
         {{"DATA.TXT", input("PART A\r\nA1-A2 0.50 40.0 20.00 19.80 ROAD T-3.0\r\n", ishiguro())}},
         "DATA.TXT\n",
         kRefused,
         {"Error !! Controll T is below zero A1    - A2", "zero or more"},
         {{FileCheck::Absent, "DATA.OUT"}}},
        {"an intensity that underflows to zero lists NaN in most columns and ends with 0",
         {{"DATA.TXT", input("PART A\r\n" + kOnePipe, clevelandWithTalbotConstants())}},
         "DATA.TXT\n",
         kRefused,
         {"Error !! Rainfall intensity 0 mm/h is no positive number, pipe A1    - A2"},
         {{FileCheck::Absent, "DATA.OUT"}}},
        {"a small flow in a large box raised to 89.6 m/s full and 2035 per mille, exit 0 (Manning)",
         {{"DATA.TXT", input("PART A\r\n" + kSmallFlowInLargeBox, largeBox(1))}},
         "DATA.TXT\n",
         kRefused,
         {"Error !! VMIN cannot be reached part-full, pipe A1    - A2",
          "box 2 @ 2.5 x 2.0 m: 0.675 m/s part-full", "steeper slope than 1000 o/oo"},
         {{FileCheck::Absent, "DATA.OUT"}}},
        {"the same under Kutter: no slope for 786733931.900 m/s",
         {{"DATA.TXT", input("PART A\r\n" + kSmallFlowInLargeBox, largeBox(2))}},
         "DATA.TXT\n",
         kRefused,
         {"Error !! VMIN cannot be reached part-full, pipe A1    - A2", "box 2 @ 2.5 x 2.0 m: 0.203 m/s part-full"},
         {{FileCheck::Absent, "DATA.OUT"}}},
        {"Kutter's slope search missing a slope above twice Manning's (small, rough pipe)",
         {{"DATA.TXT", input("PART A\r\nA1-A2 0.05 40.0 20.00 19.99 RD\r\n", roughSmallPipes())}},
         "DATA.TXT\n",
         kNormal,
         {"Writing  Part A"},
         {{FileCheck::Has, "DATA.OUT", "RD           A A1   - A2 "}}},
        {"an input named like its own listing overwritten by the listing",
         {{"NET.OUT", input("PART A\r\n" + kOnePipe)}},
         "NET.OUT\n",
         kRefused,
         {"Input file NET.OUT is the same file as the listing NET.OUT"},
         {{FileCheck::Same, "NET.OUT"}, {FileCheck::Absent, "NET.SRT"}}},
        {"an input named like the converted work file deleted at the end",
         {{"$$$.$$$", input("PART A\r\n" + kOnePipe)}},
         "$$$.$$$\n",
         kRefused,
         {"same file as a work file of the run $$$.$$$"},
         {{FileCheck::Same, "$$$.$$$"}, {FileCheck::Absent, "$$$.OUT"}}},
        {"a typed name with a NUL opens one file and writes another",
         {{"N", input("PART A\r\n" + kOnePipe)}, {"N.OUT", "EARLIER\r\n"}},
         std::string("N\0.DAT\n", 8),
         kRefused,
         {"control character (code 0)"},
         {{FileCheck::Same, "N.OUT"}, {FileCheck::Absent, "N.SRT"}}},
        {"a header typo empties the earlier listing and summary",
         {{"DATA.TXT", headerWith("  formula code             1\r\n", "  formula code             X\r\n") +
                           "PART A\r\n"},
          {"DATA.OUT", "EARLIER LISTING\r\n"},
          {"DATA.SRT", "EARLIER SUMMARY\r\n"}},
         "DATA.TXT\n",
         kRefused,
         {"cannot be read as a number"},
         {{FileCheck::Same, "DATA.OUT"}, {FileCheck::Same, "DATA.SRT"}}},
        {"a part line without its mark (Part not find) ends with 0 although later parts were not designed",
         {{"DATA.TXT", input("PART A\r\n" + kOnePipe + "PART\r\nB1-B2 0.50 40.0 20.00 19.80 ROAD\r\n")}},
         "DATA.TXT\n",
         kRefused,
         {"Part not find", "Writing  Part A"},
         {{FileCheck::Has, "DATA.OUT", "A A1   - A2"}, {FileCheck::Lacks, "DATA.OUT", "B1"}}},
        {"a failed part answered with Y ends with 0 when the later parts succeed",
         {{"DATA.TXT", input("PART A\r\nA1-A2 0.30 50.0 20.00 19.40 RD V1.5 S0.01 D0.3\r\nPART B\r\n" +
                             kOnePipe)}},
         "DATA.TXT\nY\n",
         kRefused,
         {"Controll V S D is Over range", "Writing  Part B"},
         {{FileCheck::Has, "DATA.OUT", "B A1   - A2"}}},
        {"a named pipe as input blocks for ever",
         {},
         "FIFO.DAT\n",
         kNoInput,
         {"Cannot read file FIFO.DAT: it is not a regular file"},
         {{FileCheck::Absent, "FIFO.OUT"}, {FileCheck::Absent, "FIFO.SRT"}},
         true,
         [](const fs::path& dir) { mkfifo((dir / "FIFO.DAT").c_str(), 0600); }},
        {"a device as input grows memory to gigabytes",
         {},
         "ZERO\n",
         kNoInput,
         {"Cannot read file ZERO: it is not a regular file"},
         {{FileCheck::Absent, "ZERO.OUT"}, {FileCheck::Absent, "ZERO.SRT"}},
         true,
         [](const fs::path& dir) { fs::create_symlink("/dev/zero", dir / "ZERO"); }},
    };
}

std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("console.", 0) == 0 || !e.is_regular_file()) continue;
        files[name] = test::readFile(e.path());
    }
    return files;
}

// Catches every fault named in the rows: each hostile input must end with
// its sound outcome, and no run may change a file it was not asked to write.
TEST(HostileInput, EachInputHasItsSoundOutcome) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.fault);
        test::TempDir dir;
        for (const auto& [name, bytes] : row.before) test::writeFile(dir / name, bytes);
        if (row.prepare) row.prepare(dir.path());
        const test::RunResult run = test::runTalm(dir.path(), row.answers, row.shippedMessages);
        const std::map<std::string, std::string> after = filesIn(dir.path());

        EXPECT_EQ(run.status, row.status) << run.console;
        const std::size_t prompt = run.console.find(kPrompt);
        const std::string report = prompt == std::string::npos ? run.console : run.console.substr(prompt);
        for (const std::string& word : row.words) EXPECT_NE(report.find(word), std::string::npos) << word << "\n" << report;
        EXPECT_TRUE(run.console.ends_with(kStop)) << report;

        std::map<std::string, const FileCheck*> checked;
        for (const FileCheck& check : row.after) {
            checked[check.name] = &check;
            const auto found = after.find(check.name);
            switch (check.how) {
                case FileCheck::Same:
                    ASSERT_TRUE(row.before.count(check.name)) << check.name;
                    EXPECT_TRUE(found != after.end() && found->second == row.before.at(check.name)) << check.name;
                    break;
                case FileCheck::Absent: EXPECT_TRUE(found == after.end()) << check.name; break;
                case FileCheck::Has:
                case FileCheck::Lacks:
                    if (found == after.end()) {
                        ADD_FAILURE() << check.name << " missing";
                        break;
                    }
                    EXPECT_EQ(found->second.find(check.text) != std::string::npos, check.how == FileCheck::Has)
                        << check.name << ": " << check.text;
                    break;
            }
        }
        // Files of the user that the row does not name stay as they were.
        for (const auto& [name, bytes] : row.before) {
            if (checked.count(name)) continue;
            const auto found = after.find(name);
            EXPECT_TRUE(found != after.end() && found->second == bytes) << name << " changed";
        }
        if (run.status == kNormal) {
            for (const char* work : kWorkFiles) EXPECT_EQ(after.count(work), 0u) << work << " left after a normal end";
            for (const auto& [name, bytes] : after) {
                if (!name.ends_with(".OUT")) continue;
                EXPECT_EQ(bytes.find("NaN"), std::string::npos) << name;
                EXPECT_EQ(bytes.find("Inf"), std::string::npos) << name;
            }
        }
    }
}

}  // namespace
}  // namespace talm
