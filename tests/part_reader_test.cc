#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/network_conversion.h"
#include "diagnostics/errors.h"
#include "network/part_reading.h"
#include "network/pipe_table.h"
#include "network/record_stores.h"
#include "records/console.h"
#include "records/direct_image.h"
#include "records/text_file.h"
#include "session/console_lines.h"
#include "test_support.h"

namespace talm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr float kCDEF = 0.65f;

// Record columns of the converted pipe record, written out independently of the reader.
const std::map<std::string, int> kColumn = {
    {"ST", 1},  {"FN", 6},  {"AREA", 11}, {"PLEN", 19}, {"GLST", 27}, {"GLFN", 34}, {"ROAD", 41},
    {"H", 54},  {"L", 60},  {"V", 66},    {"S", 76},    {"O", 86},    {"T", 94},    {"D", 102},
    {"B", 108}, {"C", 116}};

// A converted pipe record: node numbers exactly as given (5 columns), the
// other texts left-justified at their columns; `mark` goes into column 53.
std::string pipe(const std::string& st, const std::string& fn, const std::string& area = "1.0",
                 const std::string& plen = "50.0", std::map<std::string, std::string> more = {}, char mark = ' ') {
    std::string r(mark == ' ' ? 52 : 121, ' ');
    if (mark != ' ') r[52] = mark;
    more["ST"] = st;
    more["FN"] = fn;
    more["AREA"] = area;
    more["PLEN"] = plen;
    for (const auto& [name, text] : more) r.replace(static_cast<std::size_t>(kColumn.at(name) - 1), text.size(), text);
    return r;
}

std::string lines(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& r : records) text += r + "\r\n";
    return text;
}

// The part's reading as the dialogue shows it.
class ShownReading : public PartReadingListener {
public:
    explicit ShownReading(Console& console) : lines_(console) {}
    void partStarted(char mark) override { lines_.partReadingStarted(mark); }
    void treeStarted() override { lines_.treeBuildingStarted(); }
    void outletsCounted(int outlets) override { lines_.outletsCounted(outlets); }

private:
    ConsoleLines lines_;
};

struct Reader {
    TextReader converted;
    std::unique_ptr<PipeTable> pipes = std::make_unique<PipeTable>();
    MemoryRecordStore<ControlRecord> controls;
    std::istringstream in;
    std::ostringstream out;
    Console console{in, out};
    ShownReading shown{console};
    std::int32_t NPIPE = -1;
    char PART = '?';
    std::int32_t MORE = -1;

    explicit Reader(const std::vector<std::string>& records) : converted(TextReader::fromText("$$$.$$$", lines(records))) {}
    void read() { readPart(converted, controls, *pipes, &shown, NPIPE, PART, MORE, kCDEF); }
};

struct Stop {
    std::vector<std::string> records;  // as the console shows them, each with its carriage control
    int message = -1;
};

Stop readExpectingStop(Reader& r) {
    Stop s;
    try {
        r.read();
        ADD_FAILURE() << "the part was read without a stop";
    } catch (const RunStop& e) {
        for (const MessageLine& line : e.diagnostic().lines()) {
            std::vector<Console::ListItem> items(line.begin(), line.end());
            for (std::string& record : Console::listRecords(items)) s.records.push_back(std::move(record));
        }
        s.message = e.diagnostic().message();
    }
    return s;
}

// Catches: wrong fields or precision, external area not added, wrong runoff
// coefficient, control values read from the wrong columns or kept across pipes.
TEST(PartReaderTest, ReadsPipeValuesControlsAndRunoffArea) {
    Reader r({"1",
              pipe("A1", "A2", "0.35", "45.0", {{"GLST", "12.50"}, {"GLFN", "12.20"}, {"ROAD", "MAIN-RD"},
                                                 {"H", "11.0"}, {"V", "1.2345678"}, {"S", "0.0012345"},
                                                 {"O", "0.10"}, {"T", "7.5"}, {"D", "0.45"}, {"C", "0.5"}},
                   'B'),
              pipe("A2", "A3", "0.20", "30.0", {{"GLST", "12.20"}, {"GLFN", "12.00"}, {"ROAD", "SIDE"},
                                                 {"O", "1.25"}, {"L", "9.0"}, {"B", "8.0"}},
                   'B'),
              pipe("A3", "A4", "0.40", "20.0", {{"ROAD", "END"}}),
              "ENDFL"});
    r.read();
    ASSERT_EQ(r.NPIPE, 3);
    EXPECT_EQ(r.PART, '1');
    EXPECT_EQ(r.MORE, 0);
    const PipeTable& p = *r.pipes;
    EXPECT_EQ(p.STNUM[1], "A1   ");
    EXPECT_EQ(p.FNNUM[1], "A2   ");
    EXPECT_EQ(p.PLEN[1], 45.0f);
    EXPECT_EQ(p.GLST[1], 12.5f);
    EXPECT_EQ(p.GLFN[1], 12.2f);
    // Own area plus external area, summed in single precision.
    const float area1 = 0.35f + 0.10f;
    EXPECT_EQ(p.AREA[1], area1);
    EXPECT_EQ(p.CAREA[1], static_cast<float>(static_cast<double>(area1) * static_cast<double>(0.5f)));
    // C not given: the default coefficient applies to own plus external area.
    const float area2 = 0.20f + 1.25f;
    EXPECT_EQ(p.AREA[2], area2);
    EXPECT_EQ(p.CAREA[2], static_cast<float>(static_cast<double>(area2) * static_cast<double>(kCDEF)));
    EXPECT_EQ(p.AREA[3], 0.40f);
    EXPECT_EQ(p.CAREA[3], static_cast<float>(static_cast<double>(0.40f) * static_cast<double>(kCDEF)));

    const ControlRecord c1 = r.controls.read(1);
    EXPECT_EQ(c1.ROAD, "MAIN-RD     ");
    EXPECT_EQ(c1.HCTL, 11.0f);
    EXPECT_EQ(c1.LCTL, 0.0f);
    EXPECT_EQ(c1.VCTL, 1.2345678);  // double precision, not a widened float
    EXPECT_EQ(c1.SCTL, 0.0012345);
    EXPECT_EQ(c1.OCTL, 0.10f);
    EXPECT_EQ(c1.TCTL, 7.5f);
    EXPECT_EQ(c1.DCTL, 0.45f);
    EXPECT_EQ(c1.BCTL, 0.0f);
    const ControlRecord c2 = r.controls.read(2);
    EXPECT_EQ(c2.LCTL, 9.0f);
    EXPECT_EQ(c2.BCTL, 8.0f);
    EXPECT_EQ(c2.OCTL, 1.25f);
    EXPECT_EQ(c2.VCTL, 0.0);
    const ControlRecord c3 = r.controls.read(3);
    EXPECT_EQ(c3.ROAD, "END         ");
    EXPECT_EQ(c3.OCTL, 0.0f);
    EXPECT_EQ(c3.TCTL, 0.0f);
    EXPECT_EQ(c3.DCTL, 0.0f);
    EXPECT_EQ(r.controls.end(), 4);

    EXPECT_EQ(r.out.str(), "\n  Part 1 Reading ....\n  Struct tree and Checking data ....\n  Last out-line count "
                           "            1");
}

// Catches: the own start ground level used for a blank start node, and
// control values read behind a lower-case b.
TEST(PartReaderTest, BlankStartNodeAndLowerCaseMark) {
    Reader r({"1", pipe("A1", "A2", "1.0", "10.0", {{"GLST", "20.00"}, {"GLFN", "19.50"}}),
              pipe("", "A3", "2.0", "12.0", {{"GLST", "99.00"}, {"GLFN", "19.00"}, {"O", "5.0"}, {"H", "1.0"}}, 'b'),
              "ENDFL"});
    r.read();
    ASSERT_EQ(r.NPIPE, 2);
    EXPECT_EQ(r.pipes->STNUM[2], "A2   ");
    EXPECT_EQ(r.pipes->GLST[2], 19.5f);
    EXPECT_EQ(r.pipes->AREA[2], 2.0f);
    EXPECT_EQ(r.controls.read(2).OCTL, 0.0f);
    EXPECT_EQ(r.controls.read(2).HCTL, 0.0f);
    EXPECT_EQ(r.pipes->LINK(1, 2), 1);
}

// Catches: a wrong search order for the first upstream pipe or a wrong
// sibling chain order.
TEST(PartReaderTest, UpstreamChainOrder) {
    struct Case {
        int downstream;                 // the pipe whose start node pipes 2, 5 and 9 end at
        std::vector<int> chain;         // expected upstream chain
    };
    for (const Case& c : {Case{4, {5, 2, 9}}, Case{10, {9, 2, 5}}}) {
        SCOPED_TRACE("pipes 2, 5 and 9 end at the start node of pipe " + std::to_string(c.downstream));
        std::vector<std::string> records = {"1"};
        for (int i = 1; i <= 10; ++i) {
            const std::string st = "N" + std::to_string(i);
            std::string fn = "X" + std::to_string(i);  // an outlet of its own
            if (i == 2 || i == 5 || i == 9) fn = "N" + std::to_string(c.downstream);
            records.push_back(pipe(st, fn));
        }
        records.push_back("ENDFL");
        Reader r(records);
        r.read();
        const PipeTable& p = *r.pipes;
        std::vector<int> chain;
        for (int k = p.LINK(1, c.downstream); k != 0 && chain.size() < 10; k = p.LINK(3, k)) chain.push_back(k);
        EXPECT_EQ(chain, c.chain);
        for (int k : {2, 5, 9}) {
            EXPECT_EQ(p.LINK(2, k), c.downstream);
            EXPECT_EQ(p.LINK(1, k), 0);
        }
        EXPECT_EQ(p.NOUT, 7);
    }
}

// Catches: outlets missed or out of order across separate trees, and node
// numbers compared after trimming (101 at either end of the field).
TEST(PartReaderTest, OutletsAndNodeComparison) {
    Reader r({"7", pipe("A", "B"), pipe("C", "D"), pipe("B", "E"), pipe("D", "F"), pipe("G", "101  "),
              pipe("  101", "H"), "ENDFL"});
    r.read();
    const PipeTable& p = *r.pipes;
    ASSERT_EQ(r.NPIPE, 6);
    EXPECT_EQ(p.NOUT, 4);
    EXPECT_EQ(p.OUTLET[1], 3);
    EXPECT_EQ(p.OUTLET[2], 4);
    EXPECT_EQ(p.OUTLET[3], 5);
    EXPECT_EQ(p.OUTLET[4], 6);
    EXPECT_EQ(p.OUTLET[5], 0);
    EXPECT_EQ(p.LINK(1, 3), 1);
    EXPECT_EQ(p.LINK(1, 4), 2);
    EXPECT_EQ(p.LINK(1, 6), 0);  // "  101" is not "101  "
    EXPECT_EQ(p.LINK(2, 5), 0);
}

// Catches: MORE wrong at ENDPT / ENDFL, "ENDFL" taken as a further part after
// "ENDPT", links of the previous part left behind, an empty part mishandled.
TEST(PartReaderTest, PartSequenceAndEmptyParts) {
    {
        SCOPED_TRACE("three parts, the middle one empty");
        Reader r({"1", pipe("A", "B"), pipe("C", "A"), "ENDPT", "2", "ENDPT", "3", pipe("P", "Q"), "ENDFL"});
        r.read();
        EXPECT_EQ(r.NPIPE, 2);
        EXPECT_EQ(r.MORE, 1);
        EXPECT_EQ(r.pipes->LINK(1, 1), 2);

        r.out.str("");
        r.read();
        EXPECT_EQ(r.NPIPE, 0);
        EXPECT_EQ(r.PART, '2');
        EXPECT_EQ(r.MORE, 1);
        EXPECT_EQ(r.pipes->NOUT, 0);
        EXPECT_EQ(r.pipes->OUTLET[1], 0);
        EXPECT_EQ(r.pipes->LINK(1, 1), 0);
        EXPECT_EQ(r.pipes->LINK(2, 2), 0);
        EXPECT_EQ(r.out.str(), "\n  Part 2 Reading ....\n  Struct tree and Checking data ....\n  Last out-line count "
                               "            0");

        r.read();
        EXPECT_EQ(r.NPIPE, 1);
        EXPECT_EQ(r.PART, '3');
        EXPECT_EQ(r.MORE, 0);
    }
    {
        SCOPED_TRACE("the file ends with ENDPT directly followed by ENDFL");
        Reader r({"1", pipe("A", "B"), "ENDPT", "ENDFL"});
        r.read();
        EXPECT_EQ(r.NPIPE, 1);
        EXPECT_EQ(r.MORE, 0);
    }
}

// Catches parts handed out side by side from the wrong record: the end of
// each part foreseen from its end marks must be where its reading leaves
// the reader, with the same MORE. The marks expected are counted by hand
// (records from 0); each is also checked against the reading itself.
TEST(PartReaderTest, PartEndForeseenWhereTheReadingEnds) {
    const struct {
        const char* what;
        std::vector<std::string> records;
        std::vector<std::size_t> marks;  // of the parts in turn, then where the last leaves off
        bool lastMore;                   // what the end of the last part foresees
    } cases[] = {
        {"three parts, the middle one empty",
         {"1", pipe("A", "B"), pipe("C", "A"), "ENDPT", "2", "ENDPT", "3", pipe("P", "Q"), "ENDFL"},
         {0, 4, 6, 9},
         false},
        {"ENDPT followed by ENDFL", {"1", pipe("A", "B"), "ENDPT", "ENDFL"}, {0, 3}, false},
        {"ENDPT at the end of the records", {"1", pipe("A", "B"), "ENDPT", "2", pipe("A", "B"), "ENDPT"}, {0, 3, 6}, false},
        {"end marks with more behind them, and short records",
         {"1", pipe("ENDP", "B"), pipe("END", "B"), "ENDPT  X", "2", pipe("A", "C"), "ENDFLX"},
         {0, 4, 7},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r(c.records);
        for (std::size_t k = 0; k + 1 < c.marks.size(); ++k) {
            SCOPED_TRACE("part " + std::to_string(k + 1));
            ASSERT_EQ(static_cast<std::size_t>(r.converted.recordNumber()), c.marks[k]);
            const PartEndForeseen end = foreseePartEnd(r.converted, c.marks[k]);
            EXPECT_EQ(end.nextMark, c.marks[k + 1]);
            EXPECT_EQ(end.more, k + 2 < c.marks.size() || c.lastMore);
            r.read();
            EXPECT_EQ(static_cast<std::size_t>(r.converted.recordNumber()), end.nextMark);
            EXPECT_EQ(r.MORE, end.more ? 1 : 0);
        }
    }
    {
        SCOPED_TRACE("records that end inside the part: no part after it");
        const Reader r({"1", pipe("A", "B"), pipe("C", "A")});
        const PartEndForeseen end = foreseePartEnd(r.converted, 0);
        EXPECT_EQ(end.nextMark, 3u);
        EXPECT_FALSE(end.more);
    }
}

// A reader made at a record of another reads the same records from there,
// numbers them as the other would, and leaves the other where it stood.
TEST(PartReaderTest, ReaderAtARecordSharesTheRecords) {
    const TextReader whole = TextReader::fromText("$$$.$$$", "a\r\nb\r\nc\r\n");
    TextReader fromSecond = whole.readerAt(1);
    EXPECT_EQ(fromSecond.nextRecord(), std::optional<std::string_view>("b"));
    EXPECT_EQ(fromSecond.recordNumber(), 2);
    EXPECT_EQ(fromSecond.nextRecord(), std::optional<std::string_view>("c"));
    EXPECT_EQ(fromSecond.nextRecord(), std::nullopt);
    EXPECT_EQ(whole.recordNumber(), 0);
    EXPECT_EQ(whole.recordAt(0), "a");
    EXPECT_EQ(whole.recordAt(3), "");
    EXPECT_EQ(&whole.text(), &fromSecond.text());  // one text, not a copy
}

// Catches: control records written at the wrong offset or with the fields
// in the wrong order in the direct-access work file.
TEST(PartReaderTest, ControlRecordOffsetsInWorkFile) {
    Reader r({"1", pipe("A", "B", "1", "10.0", {{"ROAD", "FIRST"}}),
              pipe("B", "C", "1", "10.0", {{"ROAD", "SECOND"}, {"H", "5.25"}, {"S", "0.004"}, {"D", "0.6"}}, 'B'),
              pipe("C", "D", "1", "10.0", {{"ROAD", "THIRD"}, {"T", "8.0"}}, 'B'), "ENDFL"});
    r.read();
    DirectImage file(ControlRecord::kLength);
    for (int n = 1; n <= r.NPIPE; ++n) file.write(n, r.controls.get(n).pack());
    const std::string bytes(file.bytes().begin(), file.bytes().end());
    ASSERT_EQ(bytes.size(), 3u * 52u);
    auto f32 = [&](std::size_t at) {
        float v;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return v;
    };
    auto f64 = [&](std::size_t at) {
        double v;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return v;
    };
    EXPECT_EQ(bytes.substr(0, 12), "FIRST       ");
    EXPECT_EQ(bytes.substr(52, 12), "SECOND      ");
    EXPECT_EQ(bytes.substr(104, 12), "THIRD       ");
    EXPECT_EQ(f32(52 + 12), 5.25f);   // HCTL
    EXPECT_EQ(f64(52 + 28), 0.004);   // SCTL
    EXPECT_EQ(f32(52 + 44), 0.6f);    // DCTL
    EXPECT_EQ(f32(104 + 40), 8.0f);   // TCTL
    for (std::size_t at : {12u, 16u, 36u, 40u, 44u, 48u}) EXPECT_EQ(f32(at), 0.0f) << "byte " << at;
    for (std::size_t at : {20u, 28u}) EXPECT_EQ(f64(at), 0.0) << "byte " << at;
}

// Catches: a conversion and a reading that disagree on columns, or a
// free-form value read other than as typed: without a decimal point the
// blanks behind it counted as zeros and its last digits taken as decimals
// ("12" as 120000), an exponent lengthened by those zeros ("4e-3" as 0, "4E1"
// refused).
TEST(PartReaderTest, ConvertedLinesReadBack) {
    TextReader input =
        TextReader::fromText("NET.DAT", "PART 1\r\nA1-A2 0.5 12 10.5 10.0 RD S4e-3 T6\r\n-A3 .25 4E1 9.8 RD D1 C0.70\r\n");
    ConversionResult conversion;
    convertNetwork(input, conversion);
    TextReader file = TextReader::adoptText("$$$.$$$", std::move(conversion.converted));
    auto pipes = std::make_unique<PipeTable>();
    MemoryRecordStore<ControlRecord> controls;
    std::int32_t NPIPE = 0, MORE = 0;
    char PART = ' ';
    readPart(file, controls, *pipes, nullptr, NPIPE, PART, MORE, kCDEF);
    ASSERT_EQ(NPIPE, 2);
    EXPECT_EQ(pipes->PLEN[1], 12.0f);
    EXPECT_EQ(pipes->PLEN[2], 40.0f);
    EXPECT_EQ(pipes->AREA[2], 0.25f);
    EXPECT_EQ(pipes->STNUM[2], "A2   ");
    EXPECT_EQ(pipes->GLST[2], 10.0f);
    EXPECT_EQ(pipes->GLFN[2], 9.8f);
    EXPECT_EQ(pipes->CAREA[2], static_cast<float>(static_cast<double>(0.25f) * static_cast<double>(0.70f)));
    EXPECT_EQ(controls.read(1).SCTL, 0.004);
    EXPECT_EQ(controls.read(1).TCTL, 6.0f);
    EXPECT_EQ(controls.read(2).DCTL, 1.0f);
}

// Catches: wrong message records or numbers, a check missed, or the checks
// reported in the wrong order.
TEST(PartReaderTest, ErrorsStopWithTheirRecords) {
    struct Case {
        const char* why;
        std::vector<std::string> records;
        std::vector<std::string> expected;  // after the bell record
        int message;
    };
    const std::vector<Case> cases = {
        {"unreadable area", {"1", pipe("A1", "A2"), pipe("A2", "A3", "1.x"), "ENDFL"},
         {"     Error !! Data input missing A2    - A3   "}, 6},
        {"unreadable control value", {"1", pipe("A1", "A2", "1", "9", {{"V", "fast"}}, 'B'), "ENDFL"},
         {"     Error !! Data input missing A1    - A2   "}, 6},
        {"first record without a start node", {"1", pipe("", "A2"), "ENDFL"},
         {"     Error !! Start not find  - A2   "}, 5},
        {"H and L both given", {"1", pipe("A1", "A2", "1", "9", {{"H", "5"}, {"L", "4"}}, 'B'), "ENDFL"},
         {"     Error !! Controll Value is Invalid A2   "}, 7},
        {"D and B both given", {"1", pipe("A1", "A2", "1", "9", {{"D", "0.5"}, {"B", "4"}}, 'B'), "ENDFL"},
         {"     Error !! Controll Value is Invalid A2   "}, 11},
        {"start equals final", {"1", pipe("A1", "A2"), pipe("A3", "A3"), "ENDFL"},
         {"   Error !!  Start and Final number are Equal", "   A3    = A3   "}, 4},
        {"start number double; pipe 1's check comes before pipe 2's equal nodes",
         {"1", pipe("A1", "A2"), pipe("A4", "A4"), pipe("A1", "A3"), "ENDFL"},
         {"   Error !!  Start Number is Double ", "   A1    - A2      A1    - A3   "}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Reader r(c.records);
        const Stop s = readExpectingStop(r);
        std::vector<std::string> expected = {" \a"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(s.records, expected);
        EXPECT_EQ(s.message, c.message);
    }
}

// Catches: the faulty record written to the control file, or the records before it lost.
TEST(PartReaderTest, ReadingErrorKeepsEarlierControlRecords) {
    Reader r({"1", pipe("A1", "A2"), pipe("A2", "A3"), pipe("A3", "A4", "x"), "ENDFL"});
    readExpectingStop(r);
    EXPECT_TRUE(r.controls.has(1));
    EXPECT_TRUE(r.controls.has(2));
    EXPECT_FALSE(r.controls.has(3));
}

// Catches: impossible input passed on to the design, tables written beyond
// their size, or pipes silently left out of every tree.
TEST(PartReaderTest, StopsOnInputTheDesignCannotTake) {
    struct Case {
        const char* why;
        std::vector<std::string> records;
        std::vector<std::string> mustShow;  // texts of the first message record
    };
    std::vector<std::string> tooManyPipes = {"1"};
    for (int i = 1; i <= 3001; ++i) tooManyPipes.push_back(pipe(std::to_string(i), "X" + std::to_string(i)));
    tooManyPipes.push_back("ENDFL");
    std::vector<std::string> tooManyOutlets = {"1"};
    for (int i = 1; i <= 51; ++i) tooManyOutlets.push_back(pipe(std::to_string(i), "X" + std::to_string(i)));
    tooManyOutlets.push_back("ENDFL");

    const std::vector<Case> cases = {
        {"zero length", {"1", pipe("A1", "A2"), pipe("A2", "A3", "1", "0.0"), "ENDFL"},
         {"length", "A2    - A3   "}},
        {"negative length", {"1", pipe("A1", "A2", "1", "-5.0"), "ENDFL"}, {"length", "A1    - A2   "}},
        {"negative slope", {"1", pipe("A1", "A2", "1", "9", {{"S", "-0.002"}}, 'B'), "ENDFL"},
         {"S", "A1    - A2   "}},
        {"more than 3000 pipes", tooManyPipes, {"Part 1", "3000"}},
        {"more than 50 outlets", tooManyOutlets, {"Part 1", "50"}},
        {"closed loop beside a proper tree",
         {"1", pipe("A", "B"), pipe("L1", "L2"), pipe("B", "C"), pipe("L2", "L1"), "ENDFL"},
         {"Pipes L1 - L2, L2 - L1 of part 1 form a closed loop"}},
        // The loop is named by its own pipes, not by the pipe above it that was found first.
        {"a pipe draining only into a loop", {"1", pipe("X", "L1"), pipe("L1", "L2"), pipe("L2", "L1"), "ENDFL"},
         {"Pipes L1 - L2, L2 - L1 of part 1 form a closed loop"}},
        {"a loop of three below a branch, named from its first pipe in the part, downstream",
         {"1", pipe("Y", "Z"), pipe("L3", "L1"), pipe("Z", "L2"), pipe("L2", "L3"), pipe("L1", "L2"), "ENDFL"},
         {"Pipes L3 - L1, L1 - L2, L2 - L3 of part 1 form a closed loop"}},
        {"converted file ends inside a part", {"1", pipe("A", "B")}, {"ends inside part 1"}},
        {"negative own area (a negative flow designed)", {"1", pipe("A1", "A2", "-0.5"), "ENDFL"},
         {"Area is below zero A1    - A2   "}},
        {"negative external area O", {"1", pipe("A1", "A2", "1", "9", {{"O", "-2.0"}}, 'B'), "ENDFL"},
         {"Controll O is below zero A1    - A2   "}},
        {"negative runoff coefficient C", {"1", pipe("A1", "A2", "1", "9", {{"C", "-0.5"}}, 'B'), "ENDFL"},
         {"Runoff coefficient is below zero A1    - A2   "}},
        {"negative inlet time T (NaN under the square-root formula)",
         {"1", pipe("A1", "A2", "1", "9", {{"T", "-3.0"}}, 'B'), "ENDFL"},
         {"Controll T is below zero A1    - A2   "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Reader r(c.records);
        const Stop s = readExpectingStop(r);
        ASSERT_GE(s.records.size(), 2u);
        EXPECT_EQ(s.records[0], " \a");
        for (const std::string& text : c.mustShow) EXPECT_NE(s.records[1].find(text), std::string::npos) << s.records[1];
        EXPECT_EQ(s.message, 0);
    }
}

}  // namespace
}  // namespace talm
