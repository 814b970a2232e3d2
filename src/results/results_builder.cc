#include "results/results_builder.h"

#include <charconv>
#include <cmath>

#include "design/accumulate.h"
#include "results/detail_row.h"
#include "results/governing.h"

namespace talm {

namespace {

constexpr double kMillimetresPerMetre = 1000.0;  // circular sizes named by their diameter in mm
constexpr int kBoxTextDecimals = 1;              // box widths and heights in the text, as the listing's F4.1

std::string fixed(double value, int decimals) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    return std::string(buffer, end);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

SectionResult sectionResult(const SizeTable& sizes, std::int32_t index) {
    SectionResult s;
    s.index = index;
    s.cells = sizes.NBAR[index];
    s.width = sizes.WIDTH[index];
    s.height = sizes.HEIGHT[index];
    s.thickness = sizes.THICK[index];
    s.flowArea = sizes.SECA[index];
    s.hydraulicRadius = sizes.HRAD[index];
    s.roughness = sizes.ROUGH[index];
    if (s.cells == 0)
        s.text = "D" + std::to_string(std::lround(static_cast<double>(s.width) * kMillimetresPerMetre));
    else
        s.text = std::to_string(s.cells) + "@" + fixed(s.width, kBoxTextDecimals) + "x" +
                 fixed(s.height, kBoxTextDecimals);
    return s;
}

PartResult designedPartResult(std::int32_t number, char mark, const DesignParams& params, const SizeTable& sizes,
                              const PipeTable& pipes, std::int32_t NPIPE, RecordStore<ResultRecord>& results,
                              RecordStore<ControlRecord>& controls, const TraceRecorder* trace) {
    PartResult part;
    part.number = number;
    part.mark = mark;
    part.designed = true;
    part.pipes.resize(static_cast<std::size_t>(NPIPE));

    std::int32_t order = 0;
    walkTrees(
        pipes, NPIPE, [](std::int32_t) {}, [](std::int32_t) {},
        [&](std::int32_t pipe, int) { part.pipes[static_cast<std::size_t>(pipe - 1)].designOrder = ++order; });

    for (std::int32_t I = 1; I <= NPIPE; ++I) {
        PipeResult& p = part.pipes[static_cast<std::size_t>(I - 1)];
        const ResultRecord r = results.read(I);
        const DetailRow row = detailRow(params, sizes, pipes, I, r);
        p.part = mark;
        p.index = I;
        p.road = r.ROAD;
        p.startNode = pipes.STNUM[I];
        p.finalNode = pipes.FNNUM[I];
        p.downstream = pipes.LINK(2, I);

        p.ownArea = pipes.AREA[I];
        p.externalArea = r.OCTL;
        p.cumulativeArea = pipes.SAREA[I];
        p.runoffCoefficient = r.CAVG;
        p.length = pipes.PLEN[I];
        p.inletTime = pipes.TIN[I];
        p.flowTime = pipes.TFLOW[I];
        p.concentrationTime = row.TCON;
        p.rainfallIntensity = r.RINT;
        p.designFlow = r.Q1;

        p.section = sectionResult(sizes, pipes.ISIZE[I]);
        p.velocity = r.VACT;
        p.fullVelocity = r.VFULL;
        p.fullCapacity = row.QCAP;
        p.greatestFlow = row.QMAX;
        p.flowRatio = row.QCAP > 0.0 ? r.Q1 / row.QCAP : 0.0;
        p.velocityLimit = r.IVLIM;

        p.slope = r.SLOPE;
        p.slopePerMille = row.SLPM;
        p.groundSlope = row.SGRD;
        p.groundSlopePerMille = row.GSLPM;
        p.groundStart = pipes.GLST[I];
        p.groundEnd = pipes.GLFN[I];
        p.crownStart = pipes.CRST[I];
        p.crownEnd = pipes.CRFN[I];
        p.invertStart = row.INVS;
        p.invertEnd = row.INVE;
        p.coverStart = row.COVS;
        p.coverEnd = row.COVE;
        p.drop = r.DROP;

        p.controls = controls.read(I);
        if (trace != nullptr && !trace->decisions(I).empty()) {
            p.trace = trace->decisions(I);
            p.governing = governingOf(p.trace, p.controls);
        }
        part.totalOwnArea += static_cast<double>(p.ownArea);
        part.totalExternalArea += static_cast<double>(p.externalArea);
    }

    for (int k = 1; k <= kMaxOutlets && pipes.OUTLET[k] != 0; ++k) {
        const PipeResult& p = part.pipes[static_cast<std::size_t>(pipes.OUTLET[k] - 1)];
        part.outlets.push_back({p.index, p.finalNode, p.cumulativeArea, p.designFlow});
    }

    const OneBased<float, kMaxSizes> lengths = lengthsPerSize(pipes, NPIPE);
    for (int i = 1; i <= kMaxSizes; ++i) {
        if (lengths[i] == 0.0f) continue;
        part.lengths.push_back({sectionResult(sizes, i), lengths[i]});
        part.totalLength = static_cast<float>(static_cast<double>(part.totalLength) + static_cast<double>(lengths[i]));
    }
    return part;
}

PartResult failedPartResult(std::int32_t number, char mark, const PipeTable& pipes, std::int32_t failedPipe,
                            const std::string& line, std::int32_t message, const TraceRecorder* trace) {
    PartResult part;
    part.number = number;
    part.mark = mark;
    part.designed = false;
    part.error = trimmed(line);
    part.message = message;
    part.failedPipe = failedPipe;
    if (failedPipe > 0) {
        part.failedStartNode = pipes.STNUM[failedPipe];
        part.failedFinalNode = pipes.FNNUM[failedPipe];
        if (trace != nullptr) part.failedTrace = trace->decisions(failedPipe);
    }
    return part;
}

}  // namespace talm
