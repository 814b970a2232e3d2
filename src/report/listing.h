// The paged design listing of a part (".OUT").
#pragma once

#include <cstdint>

#include "header/design_params.h"
#include "network/pipe_table.h"
#include "network/work_records.h"
#include "records/console.h"
#include "records/text_file.h"

namespace talm {

// Writes the console line "  Writing  Part ", then the listing pages of the
// part's NPIPE pipes to `listing`, reading their result records. AREA must
// hold the pipes' own areas again (settleDesignedPart).
void writeListing(TextWriter& listing, Console& console, const DesignParams& params, const SizeTable& sizes,
                  const PipeTable& pipes, std::int32_t NPIPE, char PART, RecordStore<ResultRecord>& results);

}  // namespace talm
