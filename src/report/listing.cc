#include "report/listing.h"

namespace talm {

void writeListing(TextWriter&, Console&, const DesignParams&, const SizeTable&, PipeTable&, std::int32_t, char,
                  RecordStore<ResultRecord>&) {}

}  // namespace talm
