// The design pass of one part: cumulative areas, the walk over every
// outlet's tree from the heads down, and the two-stage design of each pipe.
#pragma once

#include <cstdint>

#include "design/design_state.h"
#include "design/design_trace.h"
#include "header/design_params.h"
#include "network/pipe_table.h"
#include "network/work_records.h"
#include "records/console.h"

namespace talm {

// TOAREA: makes SAREA and CAREA cumulative over every tree of the part.
void TOAREA(PipeTable& pipes, std::int32_t NPIPE);

// TOAREA, then designs every pipe of the part's NPIPE pipes and writes its
// result record. Throws
// PartError for a design error (error procedure) and RunStop for the
// immediate stops (given size not in the table, no size large enough).
// Every decision goes to `trace` when one is given.
void designPart(const DesignParams& params, const SizeTable& sizes, PipeTable& pipes, std::int32_t NPIPE,
                RecordStore<ControlRecord>& controls, RecordStore<ResultRecord>& results, Console& console,
                DesignState& state, DesignTrace* trace = nullptr);

}  // namespace talm
