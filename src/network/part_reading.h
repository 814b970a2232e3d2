// Reading of one part into the pipe table, the pipe trees and the network checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network/pipe_table.h"
#include "network/work_records.h"
#include "records/record_reader.h"

namespace talm {

// Told how the reading of a part goes.
class PartReadingListener {
public:
    virtual ~PartReadingListener() = default;
    virtual void partStarted(char mark) = 0;        // its part-mark record was read
    virtual void treeStarted() = 0;                 // every pipe is read; the trees are linked and checked
    virtual void outletsCounted(int outlets) = 0;   // the part is read and checked
};

// Reads the part that starts at the current record of `converted` (its
// part-mark record) into `pipes`, writes one control record per pipe to
// `controls`, links the trees and lists the outlets. Returns NPIPE, PART and
// MORE (1 while another part follows; 0 after "ENDFL", and after an "ENDPT"
// that the input's "ENDFL" follows directly). Throws RunStop on every error:
// the numbered errors of the part (messages 2, 4, 5, 6, 7, 11), and, without
// a number, a pipe length of zero or below, a negative slope S, an area, an
// external area, a runoff-weighted area or an inlet time below zero, more
// than 3000 pipes or 50 outlets in the part, pipes that reach no outlet
// (closed loops), and converted records that end inside a part.
void readPart(TextReader& converted, RecordStore<ControlRecord>& controls, PipeTable& pipes,
              PartReadingListener* listener, std::int32_t& NPIPE, char& PART, std::int32_t& MORE, float CDEF);

// Where the reading of the part whose mark stands at record `mark` (from 0)
// of `converted` leaves off, foreseen from the node field of its records
// alone: the mark of the next part (the record after its "ENDPT"), and
// whether one follows (MORE). `readPart` leaves the reader there and returns
// that MORE for every part it reads without error; a part that ends the run
// with an error has no next part. Nothing is read: readers of the same
// records stay where they are.
struct PartEndForeseen {
    std::size_t nextMark = 0;
    bool more = false;
};
PartEndForeseen foreseePartEnd(const TextReader& converted, std::size_t mark);

}  // namespace talm
