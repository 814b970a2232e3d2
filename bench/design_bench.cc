// Benchmarks: the design pass of one generated part of 3000 pipes, and a
// whole run of the program on a file of several parts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "conversion/network_conversion.h"
#include "core/exit_status.h"
#include "design/design_pass.h"
#include "dialogue/dialogue.h"
#include "diagnostics/message_catalogue.h"
#include "header/header_reader.h"
#include "header_text.h"
#include "network/part_reading.h"
#include "network/record_stores.h"
#include "network_generator.h"
#include "results/trace_recorder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPipes = 3000;

// A scratch directory for the work files, removed at the end.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        path = fs::temp_directory_path() / ("talm_bench_" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// One part read into the pipe table, ready to design (copied per iteration,
// since the design makes the areas cumulative in place).
struct ReadPart {
    talm::DesignParams params;
    talm::SizeTable sizes;
    std::unique_ptr<talm::PipeTable> pipes = std::make_unique<talm::PipeTable>();
    talm::MemoryRecordStore<talm::ControlRecord> controls;
    std::int32_t NPIPE = 0;
};

std::unique_ptr<ReadPart> readGeneratedPart(int formula, int report, talm::test::NetworkFamily family) {
    talm::test::HeaderOptions options;
    options.IFCIR = options.IFBOX = formula;
    options.IRPT = report;
    const std::string input = talm::test::headerText(options) + talm::test::generatedPart('A', kPipes, 1234u, family);
    auto part = std::make_unique<ReadPart>();
    auto reader = talm::TextReader::fromText("generated", input);
    talm::readHeader(reader, part->params, part->sizes);
    talm::ConversionResult conversion;
    talm::convertNetwork(reader, conversion);
    auto convertedReader = talm::TextReader::adoptText("converted", std::move(conversion.converted));
    char PART = ' ';
    std::int32_t MORE = 0;
    talm::readPart(convertedReader, part->controls, *part->pipes, nullptr, part->NPIPE, PART, MORE, part->params.CDEF);
    return part;
}

// Design of one part of 3000 pipes, every decision recorded into `trace`
// when one is given. Arguments: velocity formula (1 Manning, 2 Kutter), the
// actual-velocity option (1 on, 0 off) and the family of the part (0
// sloped, 1 flat: the velocity searched for on most pipes).
void designRepeatedly(benchmark::State& state, talm::TraceRecorder* trace) {
    const auto family = state.range(2) == 1 ? talm::test::NetworkFamily::Flat : talm::test::NetworkFamily::Sloped;
    const auto part = readGeneratedPart(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), family);
    auto pipes = std::make_unique<talm::PipeTable>();
    for (auto _ : state) {
        *pipes = *part->pipes;
        if (trace != nullptr) trace->clear();
        talm::MemoryRecordStore<talm::ControlRecord> controls = part->controls;
        talm::MemoryRecordStore<talm::ResultRecord> results;
        talm::DesignState designState;
        talm::designPart(part->params, part->sizes, *pipes, part->NPIPE, controls, results, nullptr, designState,
                         trace);
        benchmark::DoNotOptimize(results.end());
    }
    state.SetItemsProcessed(state.iterations() * part->NPIPE);
}

// Without a trace: what every run without an export does.
void BM_DesignPart(benchmark::State& state) { designRepeatedly(state, nullptr); }
BENCHMARK(BM_DesignPart)
    ->Args({1, 0, 0})->Args({1, 1, 0})->Args({2, 0, 0})->Args({2, 1, 0})->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond);

// With every decision recorded, as for the exports.
void BM_DesignPartTraced(benchmark::State& state) {
    talm::TraceRecorder trace;
    designRepeatedly(state, &trace);
}
BENCHMARK(BM_DesignPartTraced)->Args({1, 0, 0})->Args({1, 1, 0})->Args({2, 0, 0})->Args({2, 1, 0})->Unit(benchmark::kMillisecond);

// A whole run: header, conversion, then parts of 3000 pipes designed (Manning,
// actual velocities), listed and summarised, with the files in a scratch
// directory. Argument: the number of parts (1, or 34 for 102,000 pipes).
void BM_WholeRun(benchmark::State& state) {
    const int parts = static_cast<int>(state.range(0));
    ScratchDir dir;
    std::string input = talm::test::headerText();
    for (int p = 0; p < parts; ++p)
        input += talm::test::generatedPart(talm::test::kPartMarks[static_cast<std::size_t>(p)], kPipes,
                                           100u + static_cast<unsigned>(p));
    std::ofstream(dir.path / "BIG.DAT", std::ios::binary) << input;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path);
    for (auto _ : state) {
        std::istringstream answers("BIG.DAT\n");
        std::ostringstream console;
        const int status = talm::runDialogue(answers, console, {talm::kMessageFileName});
        if (status != talm::kExitNormal) state.SkipWithError("the run did not end normally");
    }
    fs::current_path(previous);
    state.SetItemsProcessed(state.iterations() * parts * kPipes);
}
BENCHMARK(BM_WholeRun)->Arg(1)->Arg(34)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
