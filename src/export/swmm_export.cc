#include "export/swmm_export.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <vector>

namespace talm::swmm {

namespace {

// The shortest decimal that reads back as `value`, as a double.
double decimal(float value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double widened = 0.0;
    std::from_chars(buffer, end, widened);
    return widened;
}

constexpr std::int32_t kManning = 1;  // velocity formula code of Manning's formula

}  // namespace

DesignedPart designedPart(const PartResult& part, const DesignParams& params, const std::string& source) {
    DesignedPart out;
    out.source = std::filesystem::path(source).filename().string();
    out.mark = part.mark;
    out.intensity = {params.IFINT, params.RA[1], params.RB[1], params.RC[1]};

    // Runoff-weighted area of each pipe's own and external area (ha).
    std::vector<double> ownWeighted;
    for (const PipeResult& p : part.pipes)
        ownWeighted.push_back(static_cast<double>(p.runoffCoefficient) * static_cast<double>(p.cumulativeArea));
    for (const PipeResult& p : part.pipes) {
        if (p.downstream < 1 || static_cast<std::size_t>(p.downstream) > part.pipes.size()) continue;
        ownWeighted[static_cast<std::size_t>(p.downstream - 1)] -=
            static_cast<double>(p.runoffCoefficient) * static_cast<double>(p.cumulativeArea);
    }

    for (std::size_t k = 0; k < part.pipes.size(); ++k) {
        const PipeResult& p = part.pipes[k];
        const SectionResult& s = p.section;
        DesignedPipe d;
        d.start = p.startNode;
        d.final = p.finalNode;
        d.road = p.road;
        d.length = decimal(p.length);
        d.roughness = decimal(s.roughness);
        d.kutter = (s.cells == 0 ? params.IFCIR : params.IFBOX) != kManning;
        d.cells = s.cells;
        d.height = decimal(s.height);
        d.width = decimal(s.width);
        d.startInvert = decimal(p.crownStart) - decimal(p.drop) - d.height;
        d.endInvert = decimal(p.crownEnd) - d.height;
        d.groundStart = decimal(p.groundStart);
        d.groundEnd = decimal(p.groundEnd);
        d.slope = p.slope;
        d.drop = decimal(p.drop);
        d.designFlow = p.designFlow;
        d.fullCapacity = p.fullCapacity;
        d.flowTime = decimal(p.flowTime);
        d.concentrationTime = p.concentrationTime;
        d.area = decimal(p.ownArea) + decimal(p.externalArea);
        d.runoffCoefficient = d.area > 0.0 ? std::clamp(ownWeighted[k] / d.area, 0.0, 1.0) : 0.0;
        out.pipes.push_back(std::move(d));
    }
    return out;
}

}  // namespace talm::swmm
