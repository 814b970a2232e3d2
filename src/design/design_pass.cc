#include "design/design_pass.h"

namespace talm {

void TOAREA(PipeTable&) {}

void designPart(const DesignParams&, const SizeTable&, PipeTable&, RecordStore<ControlRecord>&,
                RecordStore<ResultRecord>&, Console&, DesignState&) {}

}  // namespace talm
