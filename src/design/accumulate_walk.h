// The iterative post-order walk over the pipe trees (no recursion).
#pragma once

#include <stdexcept>

namespace talm {

template <class OnHead, class OnClimb, class Visit>
void walkTrees(const PipeTable& pipes, std::int32_t NPIPE, OnHead descended, OnClimb climbed, Visit visit) {
    // In a tree every pipe is entered at most twice: once going up, once
    // coming down. More moves than that means the links are not trees.
    const std::int32_t maxMoves = 2 * NPIPE + 2 * kMaxOutlets;
    std::int32_t moves = 0;
    auto move = [&](std::int32_t to) {
        if (++moves > maxMoves) throw std::logic_error("pipe links do not form trees");
        return to;
    };
    auto descend = [&](std::int32_t J) {
        while (pipes.LINK(1, J) != 0) J = move(pipes.LINK(1, J));
        return J;
    };
    for (int IOUT = 1; IOUT <= kMaxOutlets && pipes.OUTLET[IOUT] != 0; ++IOUT) {
        std::int32_t J = descend(move(pipes.OUTLET[IOUT]));
        descended(J);
        visit(J, IOUT);
        while (pipes.LINK(2, J) != 0) {
            if (pipes.LINK(3, J) != 0) {
                J = descend(move(pipes.LINK(3, J)));
                descended(J);
            } else {
                J = move(pipes.LINK(2, J));
                climbed(J);
            }
            visit(J, IOUT);
        }
    }
}

}  // namespace talm
