#include "report/listing.h"
#include "report/summary.h"

namespace talm {

void writeListing(TextWriter&, Console&, const DesignParams&, const SizeTable&, PipeTable&, std::int32_t, char,
                  RecordStore<ResultRecord>&) {}

void writeSummary(TextWriter&, const SizeTable&, const PipeTable&) {}

}  // namespace talm
