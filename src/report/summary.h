// The pipe-size length summary of a part (".SRT").
#pragma once

#include "header/design_params.h"
#include "network/pipe_table.h"
#include "records/text_file.h"

namespace talm {

// Writes the part's block: heading, one row per size with a length, total.
void writeSummary(TextWriter& summary, const SizeTable& sizes, const PipeTable& pipes);

}  // namespace talm
