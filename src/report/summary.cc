#include "report/summary.h"

namespace talm {

void writeSummary(TextWriter&, const SizeTable&, const PipeTable&) {}

}  // namespace talm
