#include "network/part_reader.h"

namespace talm {

void READF(TextReader&, RecordStore<ControlRecord>&, PipeTable&, Console&, std::int32_t& NPIPE, char& PART,
           std::int32_t& MORE, float) {
    NPIPE = 0;
    PART = ' ';
    MORE = 0;
}

void BRATHE(PipeTable&, std::int32_t, std::int32_t, std::int32_t) {}

}  // namespace talm
