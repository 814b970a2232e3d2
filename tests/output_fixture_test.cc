// Whole runs of large generated networks under the four design options
// (Manning or Kutter, actual-velocity or full-flow report), normal and
// stopped, with a 64-bit FNV-1a checksum of every byte they leave behind:
// the listing, the summary, the work files a stop leaves on disk and the
// console from the file-name prompt on (the start lines above the prompt
// name the build). The checksums were taken from the program before any
// speed work; a faster program must reproduce them byte for byte. After a
// stop only the work files and the console are fixed here: the listing and
// summary of a stopped run are a matter of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "network_generator.h"
#include "test_support.h"

namespace talm {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = kFnvOffset;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    return h;
}

// A wrong offset basis or prime: the published FNV-1a 64 values of "" and "a".
TEST(OutputFixture, ChecksumIsFnv1a64) {
    EXPECT_EQ(fnv1a(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cull);
}

// Appends a control value to the line of pipe P<number> in a generated part.
std::string withControl(std::string part, int number, const std::string& control) {
    char node[16];
    std::snprintf(node, sizeof node, "\nP%04d-", number);
    const std::size_t at = part.find(node);
    if (at == std::string::npos) throw std::logic_error(std::string("no pipe ") + node);
    part.insert(part.find("\r\n", at + 1), " " + control);
    return part;
}

// Part B of the normal runs: 700 pipes with one of every kind of control
// value (T, D, S, B, V, H, L) beside the generator's own C and O.
std::string controlledPart() {
    std::string part = test::generatedPart('B', 700, 105u);
    const std::pair<int, const char*> controls[] = {{3, "B4.0"},      {50, "T12.5"},   {100, "D0.60"},
                                                    {200, "S0.0150"}, {300, "V1.20"},   {400, "H36.80"},
                                                    {500, "L38.70"}};
    for (const auto& [pipe, control] : controls) part = withControl(part, pipe, control);
    return part;
}

struct FileSum {
    const char* name;
    std::uint64_t checksum;
};

struct FixtureCase {
    const char* name;
    int formula;  // velocity formula code of circular pipes and boxes: 1 Manning, 2 Kutter
    int report;   // 1 actual velocities, 0 full-flow report
    std::string (*network)();
    const char* answers;  // console input after the file name
    bool stops;           // the run ends on an error
    std::vector<FileSum> files;
    std::uint64_t console;  // from behind the file-name prompt on
};

std::string normalNetwork() { return test::generatedPart('A', 3000, 103u) + controlledPart(); }

// Part A fails at pipe P1500 (given velocity out of range, answered Y); part
// B then stops at once on a diameter not in the size table, reusing the work
// files that part A left.
std::string failThenStopNetwork() {
    return withControl(test::generatedPart('A', 3000, 103u), 1500, "V0.5") +
           withControl(test::generatedPart('B', 700, 105u), 400, "D0.65");
}

// Part A is designed and listed; part B stops at pipe P2000 in the middle of its design.
std::string stopInSecondPartNetwork() {
    return test::generatedPart('A', 700, 105u) + withControl(test::generatedPart('B', 3000, 103u), 2000, "D0.65");
}

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

// Checksums in hex, as the fixture writes them.
std::string hex(std::uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(v));
    return text;
}

const std::string kPrompt = "INPUT FILE NAME = ";  // as shown: the blank is carriage control
const char* const kWorkFiles[] = {"$$$.$$$", "$$2.$$$", "$$4.$$$"};

class OutputFixture : public ::testing::TestWithParam<FixtureCase> {};

// Any change of one byte in what a run writes or leaves behind.
TEST_P(OutputFixture, SameBytesAsBefore) {
    const FixtureCase& c = GetParam();
    test::TempDir dir;
    test::HeaderOptions header;
    header.IFCIR = header.IFBOX = c.formula;
    header.IRPT = c.report;
    test::writeFile(dir / "BIG.DAT", test::headerText(header) + c.network());

    const test::RunResult run = test::runTalm(dir.path(), std::string("BIG.DAT\n") + c.answers);
    if (c.stops) {
        EXPECT_NE(run.status, 0);
    } else {
        EXPECT_EQ(run.status, 0);
    }
    const std::size_t prompt = run.console.find(kPrompt);
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_EQ(hex(fnv1a(run.console.substr(prompt + kPrompt.size()))), hex(c.console)) << "console";
    for (const FileSum& f : c.files) {
        ASSERT_TRUE(fs::exists(dir / f.name)) << f.name;
        EXPECT_EQ(hex(fnv1a(test::readFile(dir / f.name))), hex(f.checksum)) << f.name;
    }
    if (!c.stops) {
        for (const char* work : kWorkFiles) EXPECT_FALSE(fs::exists(dir / work)) << work << " left after a normal end";
    }
}

INSTANTIATE_TEST_SUITE_P(
    LargeNetworks, OutputFixture,
    ::testing::Values(
        FixtureCase{"ManningActual", 1, 1, normalNetwork, "", false,
                    {{"BIG.OUT", 0x25b4ddfbc86079e6ull}, {"BIG.SRT", 0x7c5986d8e8a5cf2bull}}, 0xc1da4a537e7044d3ull},
        FixtureCase{"ManningFullFlow", 1, 0, normalNetwork, "", false,
                    {{"BIG.OUT", 0x5aa0ccc4b230a24full}, {"BIG.SRT", 0x7cc7b0be8d0109a0ull}}, 0xc1da4a537e7044d3ull},
        FixtureCase{"KutterActual", 2, 1, normalNetwork, "", false,
                    {{"BIG.OUT", 0xe7be77bc1627134eull}, {"BIG.SRT", 0xfa930fd1e9249603ull}}, 0xc1da4a537e7044d3ull},
        FixtureCase{"KutterFullFlow", 2, 0, normalNetwork, "", false,
                    {{"BIG.OUT", 0x4a45e2a0da690a6bull}, {"BIG.SRT", 0xf46e5ed397007253ull}}, 0xc1da4a537e7044d3ull},
        FixtureCase{"ManningActualFailedPartThenStop", 1, 1, failThenStopNetwork, "Y\n", true,
                    {{"$$$.$$$", 0xad9842a0dd578d67ull}, {"$$2.$$$", 0x50c45738bb34f827ull}, {"$$4.$$$", 0x0f8d13decc6b2fb3ull}},
                    0xd243365cd91c572cull},
        FixtureCase{"KutterFullFlowStopInSecondPart", 2, 0, stopInSecondPartNetwork, "", true,
                    {{"$$$.$$$", 0x73ca2ec87d1d2592ull}, {"$$2.$$$", 0x484a84a7f5706fbeull}, {"$$4.$$$", 0x2568a0c7f8354827ull}},
                    0x2b8f5f910b155b35ull}),
    [](const ::testing::TestParamInfo<FixtureCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace talm
