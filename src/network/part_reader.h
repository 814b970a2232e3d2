// Reading of one part into the pipe table, the pipe trees and the network checks.
#pragma once

#include <cstdint>
#include <span>

#include "network/pipe_table.h"
#include "network/work_records.h"
#include "records/console.h"
#include "records/text_file.h"

namespace talm {

// READF: reads the part that starts at the current record of `converted`
// (its part-mark record) into `pipes`, writes one control record per pipe to
// `controls`, links the trees and lists the outlets. Returns NPIPE, PART and
// MORE (1 while another part follows; 0 after "ENDFL", and after an "ENDPT"
// that the file's "ENDFL" follows directly). Throws RunStop on every error:
// the numbered errors of the part (messages 2, 4, 5, 6, 7, 11), and, without
// a number, a pipe length of zero or below, a negative slope S, more than
// 3000 pipes or 50 outlets in the part, pipes that reach no outlet (closed
// loops), and a converted file that ends inside a part.
void READF(TextReader& converted, RecordStore<ControlRecord>& controls, PipeTable& pipes, Console& console,
           std::int32_t& NPIPE, char& PART, std::int32_t& MORE, float CDEF);

// BRATHE: appends every other pipe ending at the start node of K to the
// upstream chain of K that begins with J, in increasing index.
// `endingAtStart`: all pipes of the part whose final node is the start node
// of K, in increasing index.
void BRATHE(PipeTable& pipes, std::int32_t J, std::int32_t K, std::span<const std::int32_t> endingAtStart);

}  // namespace talm
