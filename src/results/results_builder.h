// Builds the results model of a part from the engine's values, once the
// part is designed (or has failed).
#pragma once

#include <cstdint>
#include <string>

#include "header/design_params.h"
#include "network/pipe_table.h"
#include "network/work_records.h"
#include "results/results_model.h"
#include "results/trace_recorder.h"

namespace talm {

// The section of size-table entry `index`, with its text (D600, 2@2.0x2.0).
SectionResult sectionResult(const SizeTable& sizes, std::int32_t index);

// Everything a designed part gives for the first NPIPE pipes of `pipes`,
// their result and control records and, when the design was traced, the
// decisions in `trace`. AREA must hold the pipes' own areas again
// (restoreOwnArea), as after the listing.
PartResult designedPartResult(std::int32_t number, char mark, const DesignParams& params, const SizeTable& sizes,
                              const PipeTable& pipes, std::int32_t NPIPE, RecordStore<ResultRecord>& results,
                              RecordStore<ControlRecord>& controls, const TraceRecorder* trace);

// A part whose design stopped at pipe `failedPipe` (0 when no pipe was being
// designed) with the program's message line `line` and message number
// `message`; the decisions up to the error come from `trace` when traced.
PartResult failedPartResult(std::int32_t number, char mark, const PipeTable& pipes, std::int32_t failedPipe,
                            const std::string& line, std::int32_t message, const TraceRecorder* trace);

}  // namespace talm
