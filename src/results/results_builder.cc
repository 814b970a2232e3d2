#include "results/results_builder.h"

#include <cmath>

#include "design/accumulate.h"
#include "results/detail_row.h"
#include "results/governing.h"
#include "text/codec.h"
#include "text/number_text.h"

namespace talm {

namespace {

constexpr double kMillimetresPerMetre = 1000.0;  // circular sizes named by their diameter in mm
constexpr int kBoxTextDecimals = 1;              // box widths and heights in the text, as the listing's F4.1
constexpr std::int32_t kTalbot = 1;              // intensity-formula codes of the header
constexpr std::int32_t kCleveland = 2;
constexpr std::int32_t kManningCode = 1;         // velocity-formula code of Manning's formula
constexpr std::int32_t kCrownToCrownCode = 1;    // junction code of crown-to-crown matching
constexpr std::int32_t kActualVelocityCode = 1;  // report code of the actual-velocity listing

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

float difference(float a, float b) { return static_cast<float>(static_cast<double>(a) - static_cast<double>(b)); }

template <class T>
std::optional<T> given(T value) {
    return value != T{0} ? std::optional<T>(value) : std::nullopt;
}

VelocityFormula velocityFormula(std::int32_t code) {
    return code == kManningCode ? VelocityFormula::Manning : VelocityFormula::Kutter;
}

}  // namespace

DesignBasis designBasisOf(const DesignParams& P) {
    DesignBasis b;
    b.intensityFormulaCode = P.IFINT;
    b.intensityFormula = P.IFINT == kTalbot      ? IntensityFormula::Talbot
                         : P.IFINT == kCleveland ? IntensityFormula::Cleveland
                                                 : IntensityFormula::Ishiguro;
    for (int k = 1; k <= kIntensitySets; ++k)
        b.intensitySets[static_cast<std::size_t>(k - 1)] = {P.RA[k], P.RB[k], P.RC[k]};
    b.circularFormula = velocityFormula(P.IFCIR);
    b.boxFormula = velocityFormula(P.IFBOX);
    b.actualVelocities = P.IRPT == kActualVelocityCode;
    b.junctions = P.ICONN == kCrownToCrownCode ? JunctionRule::CrownToCrown : JunctionRule::CentreLine;
    b.defaultRunoff = P.CDEF;
    b.defaultInletTime = P.TDEF;
    b.maxVelocity = P.VMAX;
    b.minVelocity = P.VMIN;
    b.minCover = P.COVMIN;
    b.maxDiameter = P.DMAX;
    b.minDiameter = P.DMIN;
    return b;
}

Section sectionOf(const SizeTable& sizes, std::int32_t index) {
    Section s;
    s.index = index;
    s.cells = sizes.NBAR[index];
    s.width = sizes.WIDTH[index];
    s.height = sizes.HEIGHT[index];
    s.thickness = sizes.THICK[index];
    s.flowArea = sizes.SECA[index];
    s.hydraulicRadius = sizes.HRAD[index];
    s.roughness = sizes.ROUGH[index];
    s.intensitySet = sizes.ISET[index];
    if (s.cells == 0)
        s.text = "D" + std::to_string(std::lround(static_cast<double>(s.width) * kMillimetresPerMetre));
    else
        s.text = std::to_string(s.cells) + "@" + decimalText(s.width, kBoxTextDecimals) + "x" +
                 decimalText(s.height, kBoxTextDecimals);
    return s;
}

std::vector<Section> sectionsOf(const SizeTable& sizes) {
    std::vector<Section> all;
    all.reserve(static_cast<std::size_t>(sizes.NSIZE));
    for (std::int32_t i = 1; i <= sizes.NSIZE; ++i) all.push_back(sectionOf(sizes, i));
    return all;
}

InputText inputText(std::string_view recorded) {
    // The blanks behind, then the blanks before, in one pass each; ASCII
    // (most names) is its own UTF-8.
    std::size_t end = recorded.size();
    while (end > 0 && recorded[end - 1] == ' ') --end;
    std::size_t first = 0;
    bool ascii = true;
    while (first < end && recorded[first] == ' ') ++first;
    for (std::size_t i = first; i < end; ++i) ascii &= static_cast<unsigned char>(recorded[i]) < 0x80;
    const std::string_view shown = recorded.substr(first, end - first);
    return InputText{ascii ? std::string(shown) : cp949ToUtf8SameColumns(shown), std::string(recorded.substr(0, end))};
}

PipeControls pipeControlsOf(const ControlRecord& c) {
    PipeControls p;
    p.requiredCrown = given(c.HCTL);
    p.requiredInvert = given(c.LCTL);
    p.velocity = given(c.VCTL);
    p.slope = given(c.SCTL);
    p.externalArea = given(c.OCTL);
    p.inletTime = given(c.TCTL);
    p.diameter = given(c.DCTL);
    p.boxProduct = given(c.BCTL);
    return p;
}

PartResult designedPartResult(std::int32_t number, char mark, const DesignParams& params, const SizeTable& sizes,
                              const std::vector<Section>& sections, const PipeTable& pipes, std::int32_t NPIPE,
                              const MemoryRecordStore<ResultRecord>& results,
                              const MemoryRecordStore<ControlRecord>& controls,
                              const TraceRecorder* trace) {
    PartResult part;
    part.number = number;
    part.mark = mark;
    part.markText = inputText(std::string_view(&mark, 1)).text;
    part.designed = true;

    // The order of design first, so that each pipe's result is built once,
    // in place, rather than made empty and then filled.
    std::vector<std::int32_t> designOrder(static_cast<std::size_t>(NPIPE), 0);
    std::int32_t order = 0;
    walkTrees(
        pipes, NPIPE, [](std::int32_t) {}, [](std::int32_t) {},
        [&](std::int32_t pipe, int) { designOrder[static_cast<std::size_t>(pipe - 1)] = ++order; });

    part.pipes.reserve(static_cast<std::size_t>(NPIPE));
    for (std::int32_t I = 1; I <= NPIPE; ++I) {
        PipeResult& p = part.pipes.emplace_back();
        const ResultRecord& r = results.get(I);
        const DetailRow row = detailRow(params, sizes, pipes, I, r);
        p.part = mark;
        p.index = I;
        p.designOrder = designOrder[static_cast<std::size_t>(I - 1)];
        p.road = inputText(r.ROAD);
        p.startNode = inputText(pipes.STNUM[I]);
        p.finalNode = inputText(pipes.FNNUM[I]);
        p.downstream = pipes.LINK(2, I);

        // Until the part is listed the pipe table's area holds the external area too.
        p.ownArea = difference(pipes.AREA[I], r.OCTL);
        p.externalArea = r.OCTL;
        p.cumulativeArea = pipes.SAREA[I];
        p.runoffCoefficient = r.CAVG;
        p.length = pipes.PLEN[I];
        p.inletTime = pipes.TIN[I];
        p.flowTime = pipes.TFLOW[I];
        p.concentrationTime = row.TCON;
        p.rainfallIntensity = r.RINT;
        p.designFlow = r.Q1;

        p.section = sections.at(static_cast<std::size_t>(pipes.ISIZE[I] - 1));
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

        p.controls = pipeControlsOf(controls.get(I));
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
        part.lengths.push_back({sections.at(static_cast<std::size_t>(i - 1)), lengths[i]});
        part.totalLength = static_cast<float>(static_cast<double>(part.totalLength) + static_cast<double>(lengths[i]));
    }
    return part;
}

PartResult failedPartResult(std::int32_t number, char mark, const PipeTable& pipes, std::int32_t failedPipe,
                            std::string_view line, std::int32_t message, const TraceRecorder* trace) {
    PartResult part;
    part.number = number;
    part.mark = mark;
    part.markText = inputText(std::string_view(&mark, 1)).text;
    part.designed = false;
    part.error = inputText(trimmed(line));
    part.message = message;
    part.failedPipe = failedPipe;
    if (failedPipe > 0) {
        part.failedStartNode = inputText(pipes.STNUM[failedPipe]);
        part.failedFinalNode = inputText(pipes.FNNUM[failedPipe]);
        if (trace != nullptr) part.failedTrace = trace->decisions(failedPipe);
    }
    return part;
}

}  // namespace talm
