#include "design/dry_angle.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "design/pipe_design.h"
#include "header/design_params.h"

namespace talm {

namespace {

constexpr double kQuarter = 0.25;  // D 0.25 D: a quarter of the square of the diameter
constexpr double kHalf = 0.5;
constexpr int kKeptLevels = 16;    // halvings whose area terms are kept
constexpr std::size_t kKeptNodes = std::size_t{1} << (kKeptLevels + 1);
constexpr std::size_t kRoot = 1;   // the halving tree: node i has the children 2i and 2i + 1

// The dimensionless area term pi - (THETA - sin THETA) 0.5 of a dry angle.
double areaTerm(double THETA) { return kPi - (THETA - std::sin(THETA)) * kHalf; }

// Area terms by node of the halving tree, computed when first met.
class AreaTerms {
public:
    double at(std::size_t node, double THETA) {
        if (node >= kKeptNodes) return areaTerm(THETA);
        double& term = terms_[node];
        if (std::isnan(term)) term = areaTerm(THETA);
        return term;
    }

private:
    std::vector<double> terms_ = std::vector<double>(kKeptNodes, std::numeric_limits<double>::quiet_NaN());
};

// The child of `node` on the side taken; beyond the kept levels, no node.
std::size_t child(std::size_t node, bool larger) {
    return node < kKeptNodes ? 2 * node + (larger ? 1 : 0) : kKeptNodes;
}

}  // namespace

double dryAngle(double D, double AREQ) {
    thread_local AreaTerms terms;
    double THLO = 0.0;
    double THHI = 2.0 * kPi;
    double THETA = 0.0;
    std::size_t node = kRoot;
    for (int halving = 0; halving < kMaxDryAngleHalvings; ++halving) {
        THETA = (THHI + THLO) / 2.0;
        const double AWET = (D * kQuarter * D) * terms.at(node, THETA);  // m2
        if (AREQ > AWET) {
            THHI = THETA;  // too little wet area: a smaller dry angle
            node = child(node, false);
        } else if (AWET > AREQ) {
            THLO = THETA;
            node = child(node, true);
        }
        if (std::fabs(AREQ - AWET) <= kDryAngleTolerance) break;
    }
    return THETA;
}

}  // namespace talm
