#include "design/dry_angle.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// The top of the halving tree, laid out in full, and a guess of the path
// through it. Each halving goes one way or the other as the required area
// lies above or below the wet area at the angle tried, unpredictably for the
// processor; most of the time goes into those turns. The wet area falls
// steadily as the dry angle grows, so the angle sought is guessed from the
// area fraction (a table), the turns of the top levels read off the guess,
// and every one of them checked with the same arithmetic as the search
// itself, all at once. Only a path whose every turn is confirmed, with no
// stop among them, is taken; the search then goes on below it as always.
// Otherwise the search starts from the top. Either way the angles, areas and
// result are those of the plain search.
constexpr int kGuessedLevels = 12;  // halvings whose turns are guessed
constexpr std::size_t kGuessedIntervals = std::size_t{1} << kGuessedLevels;
constexpr std::size_t kFractionSteps = 2048;  // steps of the area-fraction table
constexpr std::size_t kAngleSamples = 4096;   // dry angles sampled to fill it

constexpr double kIntervalsPerRadian = static_cast<double>(kGuessedIntervals) / (2.0 * kPi);

class PathGuess {
public:
    PathGuess() {
        // Angles and bounds of every node of the top levels, as the search
        // computes them on its way down.
        const std::size_t nodes = std::size_t{1} << (kGuessedLevels + 1);
        THLO_.resize(nodes);
        THHI_.resize(nodes);
        term_.resize(nodes);
        THLO_[kRoot] = 0.0;
        THHI_[kRoot] = 2.0 * kPi;
        for (std::size_t node = kRoot; node < nodes; ++node) {
            const double THETA = (THHI_[node] + THLO_[node]) / 2.0;
            term_[node] = areaTerm(THETA);
            if (2 * node + 1 < nodes) {
                THLO_[2 * node] = THLO_[node];
                THHI_[2 * node] = THETA;  // a smaller dry angle
                THLO_[2 * node + 1] = THETA;
                THHI_[2 * node + 1] = THHI_[node];
            }
        }
        // The dry angle by area fraction (area term over pi, falling from 1
        // at angle 0 to 0 at a full turn), from samples of the angle.
        const double turn = 2.0 * kPi;
        std::size_t k = 0;
        double angleAt = 0.0, fractionAt = 1.0;
        double angleNext = turn / kAngleSamples, fractionNext = areaTerm(angleNext) / kPi;
        for (std::size_t step = kFractionSteps + 1; step-- > 0;) {
            const double fraction = static_cast<double>(step) / kFractionSteps;
            while (fractionNext > fraction && k + 1 < kAngleSamples) {
                ++k;
                angleAt = angleNext;
                fractionAt = fractionNext;
                angleNext = turn * static_cast<double>(k + 1) / kAngleSamples;
                fractionNext = k + 1 == kAngleSamples ? 0.0 : areaTerm(angleNext) / kPi;
            }
            const double span = fractionAt - fractionNext;
            const double share = span > 0.0 ? (fractionAt - fraction) / span : 0.0;
            angleByFraction_[step] = angleAt + share * (angleNext - angleAt);
        }
    }

    // The node at the foot of the guessed levels, its path confirmed, or 0.
    std::size_t confirmedNode(double scale, double AREQ) const {
        const double fraction = AREQ / (scale * kPi);  // only a guess: rounded as it comes
        if (!(fraction > 0.0 && fraction < 1.0)) return 0;  // no number, or outside the section
        const double at = fraction * kFractionSteps;
        const auto step = static_cast<std::size_t>(at);
        const double share = at - static_cast<double>(step);
        const double angle = angleByFraction_[step] + share * (angleByFraction_[step + 1] - angleByFraction_[step]);
        const double position = angle * kIntervalsPerRadian;
        if (!(position >= 0.0 && position < static_cast<double>(kGuessedIntervals))) return 0;
        const auto interval = static_cast<std::size_t>(position);
        // Every turn on the way down, checked without a branch: the wet area
        // beyond the area required by more than the tolerance on the larger
        // side, short of it by more than the tolerance on the smaller side
        // (so no stop on the way; no number is never confirmed).
        constexpr double kSide[2] = {-1.0, 1.0};  // smaller, larger: an exact change of sign
        bool confirmed = true;
        std::size_t node = kRoot;
#pragma GCC unroll 16
        for (int level = 0; level < kGuessedLevels; ++level) {
            const std::size_t larger = (interval >> (kGuessedLevels - 1 - level)) & 1u;
            const double AWET = scale * term_[node];
            confirmed &= (AWET - AREQ) * kSide[larger] > kDryAngleTolerance;
            node = 2 * node + larger;
        }
        return confirmed ? node : 0;
    }

    double THLO(std::size_t node) const { return THLO_[node]; }
    double THHI(std::size_t node) const { return THHI_[node]; }

private:
    std::vector<double> THLO_, THHI_, term_;  // by node of the top levels
    std::array<double, kFractionSteps + 1> angleByFraction_{};
};

// The plain search from the node `node` with its bounds, after `done` halvings.
double searchFrom(AreaTerms& terms, double D, double AREQ, std::size_t node, double THLO, double THHI, int done) {
    double THETA = 0.0;
    for (int halving = done; halving < kMaxDryAngleHalvings; ++halving) {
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

}  // namespace

double dryAngle(double D, double AREQ) {
    thread_local AreaTerms terms;
    thread_local const PathGuess guess;
    const double scale = D * kQuarter * D;
    if (const std::size_t node = guess.confirmedNode(scale, AREQ); node != 0 && kGuessedLevels < kMaxDryAngleHalvings)
        return searchFrom(terms, D, AREQ, node, guess.THLO(node), guess.THHI(node), kGuessedLevels);
    return searchFrom(terms, D, AREQ, kRoot, 0.0, 2.0 * kPi, 0);
}

}  // namespace talm
