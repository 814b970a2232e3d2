// Accumulation over the pipe trees: cumulative areas, inlet times and the
// starting size of a pipe from the pipes flowing into it.
#pragma once

#include <cstdint>

#include "network/pipe_table.h"

namespace talm {

// MAXA: SAREA(I) = AREA(I) + the SAREA of every pipe flowing into I, CAREA(I)
// += their CAREA; one upstream pipe at a time, each sum rounded to single.
void MAXA(PipeTable& pipes, std::int32_t I);

// MAXT: TIN(I) = the latest arrival TIN(J) + TFLOW(J) over the pipes J
// flowing into I (the first of equal maxima is kept).
void MAXT(PipeTable& pipes, std::int32_t I);

// MAXIX: IX = the largest ISIZE of the pipes flowing into I; for a pipe
// without upstream pipes IX goes one size down, but not below 1.
void MAXIX(const PipeTable& pipes, std::int32_t I, std::int32_t& IX);

// Calls `visit(pipe)` for every pipe of every outlet's tree in post-order:
// each pipe after all pipes flowing into it, upstream pipes in chain order,
// trees in outlet order. `descended(head)` is called for every head pipe
// reached by a descent before it is visited, `climbed(pipe)` for every
// downstream pipe reached by climbing before it is visited.
template <class OnHead, class OnClimb, class Visit>
void walkTrees(const PipeTable& pipes, std::int32_t NPIPE, OnHead descended, OnClimb climbed, Visit visit);

}  // namespace talm

#include "design/accumulate_walk.h"
