// The pipe table of the current part: per-pipe arrays indexed by the pipe
// index (position of the pipe's record in its part, from 1), the tree links,
// the outlet list and the length totals per size.
#pragma once

#include <cstdint>
#include <string>

#include "header/design_params.h"
#include "records/one_based.h"

namespace talm {

constexpr int kMaxPipes = 3000;   // pipes of one part
constexpr int kMaxOutlets = 50;   // outlets of one part
constexpr std::size_t kNodeLength = 5;  // node numbers: 5 characters, compared over all five

struct PipeTable {
    OneBased<std::string, kMaxPipes> STNUM;  // start-node number (upstream end)
    OneBased<std::string, kMaxPipes> FNNUM;  // final-node number (downstream end)
    OneBased<float, kMaxPipes> AREA;         // own catchment area, external area OCTL included until listed (ha)
    OneBased<float, kMaxPipes> PLEN;         // pipe length (m)
    OneBased<float, kMaxPipes> GLST;         // ground level at the start node (m)
    OneBased<float, kMaxPipes> GLFN;         // ground level at the final node (m)
    OneBased<float, kMaxPipes> CAREA;        // runoff coefficient x area; cumulative after the area pass (ha)
    OneBased<float, kMaxPipes> SAREA;        // cumulative catchment area (ha)
    OneBased<float, kMaxPipes> TIN;          // inlet time T1 at the upstream end (min)
    OneBased<float, kMaxPipes> TFLOW;        // flow time T2 along the pipe (min)
    OneBased<float, kMaxPipes> CRST;         // crown level at the start node, before any drop (m)
    OneBased<float, kMaxPipes> CRFN;         // crown level at the final node (m)
    OneBased<std::int32_t, kMaxPipes> ISIZE; // size-table index of the chosen section

    // LINK(1, i): first upstream pipe; LINK(2, i): downstream pipe; LINK(3, i):
    // next pipe flowing into the same downstream pipe. 0 = none.
    std::int32_t& LINK(int k, int i) { return links_[k][i]; }
    std::int32_t LINK(int k, int i) const { return links_[k][i]; }

    OneBased<std::int32_t, kMaxOutlets> OUTLET;  // outlet pipes in increasing index, then zeros
    std::int32_t NOUT = 0;                       // number of outlets

    OneBased<float, kMaxSizes> SUMLEN;  // total length of the part's pipes per size (m)

    void clearLinks() {
        for (int k = 1; k <= 3; ++k) links_[k].fill(0);
        OUTLET.fill(0);
        NOUT = 0;
    }

private:
    OneBased<OneBased<std::int32_t, kMaxPipes>, 3> links_;
};

}  // namespace talm
