// Node numbers and tree links of a hand-built part, as the part reader builds them, written
// out plainly for the design tests: for each pipe K the nearest following
// pipe ending at K's start node is its first upstream pipe, else the nearest
// preceding one; the other pipes ending there follow in increasing index.
#pragma once

#include "network/pipe_table.h"

#include <string>

namespace talm::test {

// A node number as the part reader stores it: 5 characters, blanks behind.
inline std::string node(const std::string& name) {
    std::string n = name;
    n.resize(kNodeLength, ' ');
    return n;
}

inline void linkTrees(PipeTable& T, int NPIPE) {
    T.clearLinks();
    for (int K = 1; K <= NPIPE; ++K) {
        int J = 0;
        for (int j = K + 1; j <= NPIPE && J == 0; ++j)
            if (T.FNNUM[j] == T.STNUM[K]) J = j;
        for (int j = K - 1; j >= 1 && J == 0; --j)
            if (T.FNNUM[j] == T.STNUM[K]) J = j;
        if (J == 0) continue;
        T.LINK(1, K) = J;
        T.LINK(2, J) = K;
        int last = J;
        for (int L = 1; L <= NPIPE; ++L) {
            if (L != J && T.FNNUM[L] == T.STNUM[K]) {
                T.LINK(3, last) = L;
                T.LINK(2, L) = K;
                last = L;
            }
        }
    }
    for (int K = 1; K <= NPIPE; ++K)
        if (T.LINK(2, K) == 0) T.OUTLET[++T.NOUT] = K;
}

}  // namespace talm::test
