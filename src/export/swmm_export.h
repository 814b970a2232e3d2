// The SWMM model of a designed part, read from the results model.
#pragma once

#include <string>

#include "export/swmm_model.h"
#include "header/design_params.h"
#include "results/results_model.h"

namespace talm::swmm {

// The part as the model needs it. Levels, lengths and areas are taken at
// the decimals their single-precision values stand for (19.22, not
// 19.2199993); the own runoff coefficient of a pipe is recovered from the
// cumulative ones: (C A of the pipe - C A of the pipes flowing into it) /
// (own + external area). `source` names the input file for the title.
DesignedPart designedPart(const PartResult& part, const DesignParams& params, const std::string& source);

}  // namespace talm::swmm
