#include "design/accumulate.h"

namespace talm {

void MAXA(PipeTable& pipes, std::int32_t I) {
    pipes.SAREA[I] = pipes.AREA[I];
    for (std::int32_t J = pipes.LINK(1, I); J != 0; J = pipes.LINK(3, J)) {
        pipes.SAREA[I] = static_cast<float>(static_cast<double>(pipes.SAREA[I]) + static_cast<double>(pipes.SAREA[J]));
        pipes.CAREA[I] = static_cast<float>(static_cast<double>(pipes.CAREA[I]) + static_cast<double>(pipes.CAREA[J]));
    }
}

void MAXT(PipeTable& pipes, std::int32_t I) {
    std::int32_t J = pipes.LINK(1, I);
    double T = static_cast<double>(pipes.TIN[J]) + static_cast<double>(pipes.TFLOW[J]);
    for (J = pipes.LINK(3, J); J != 0; J = pipes.LINK(3, J)) {
        const double arrival = static_cast<double>(pipes.TIN[J]) + static_cast<double>(pipes.TFLOW[J]);
        if (arrival > T) T = arrival;
    }
    pipes.TIN[I] = static_cast<float>(T);
}

void MAXIX(const PipeTable& pipes, std::int32_t I, std::int32_t& IX) {
    std::int32_t J = pipes.LINK(1, I);
    if (J == 0) {
        if (IX != 1) IX = IX - 1;
        return;
    }
    IX = pipes.ISIZE[J];
    for (J = pipes.LINK(3, J); J != 0; J = pipes.LINK(3, J))
        if (pipes.ISIZE[J] > IX) IX = pipes.ISIZE[J];
}

}  // namespace talm
