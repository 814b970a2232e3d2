#include "design/dry_angle.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "design/pipe_design.h"
#include "header/design_params.h"

namespace talm {

namespace {

constexpr double kQuarter = 0.25;  // D 0.25 D: a quarter of the square of the diameter
constexpr double kHalf = 0.5;

// The dimensionless area term pi - (THETA - sin THETA) 0.5 of a dry angle.
double areaTerm(double THETA) { return kPi - (THETA - std::sin(THETA)) * kHalf; }

// The halving tree. The search starts between 0 and 2 pi and halves; after L
// halvings the angle lies between m h and (m + 1) h, h = 2 pi / 2^L, and the
// angle tried there is (2m + 1) h / 2. Pi is a widened single value (24
// significant bits), so every such bound and angle, for m below 2^25, is an
// exact multiple of h: written in closed form it is the very number the
// search reaches by adding and halving.
static_assert(static_cast<double>(static_cast<float>(kPi)) == kPi, "bounds in closed form need pi of 24 bits");

constexpr int kTabledLevels = 11;                       // levels 0..10: area terms kept in a table
constexpr int kReferenceLevel = kTabledLevels - 1;      // the sine and cosine of its angles are kept too
constexpr int kGuessedLevels = 24;                      // levels whose turns are guessed and checked
constexpr std::size_t kTabledNodes = std::size_t{1} << kTabledLevels;
constexpr std::size_t kReferenceNodes = std::size_t{1} << kReferenceLevel;
constexpr std::size_t kFractionSteps = 2048;            // steps of the area-fraction table
constexpr std::size_t kAngleSamples = 4096;             // dry angles sampled to fill it

// h of level L: 2 pi / 2^L, exact.
constexpr std::array<double, kGuessedLevels + 2> kShares = [] {
    std::array<double, kGuessedLevels + 2> shares{};
    double h = 2.0 * kPi;
    for (double& s : shares) {
        s = h;
        h /= 2.0;
    }
    return shares;
}();
double share(int level) { return kShares[static_cast<std::size_t>(level)]; }
constexpr double kReferenceNodesPerRadian = static_cast<double>(kReferenceNodes) / (2.0 * kPi);
constexpr double kStepsPerTerm = static_cast<double>(kFractionSteps) / kPi;
// The grid of the guess, finer than the deepest guessed level.
constexpr int kGridLevel = 32;
constexpr double kFinest = static_cast<double>(std::uint64_t{1} << kGridLevel);
constexpr double kGridStepsPerRadian = kFinest / (2.0 * kPi);
constexpr double kRadiansPerGridStep = 2.0 * kPi / kFinest;

// The angle tried at index m of level L (exact, see above).
double angleAt(int level, std::uint64_t m) { return static_cast<double>(2 * m + 1) * share(level + 1); }

// The wet area of a part-full circular section at the dry angle of a node:
// every path reaches the node with the same bounds, so each term is that of
// the search.
struct Tables {
    Tables() {
        for (int level = 0; level < kTabledLevels; ++level) {
            const std::size_t first = std::size_t{1} << level;
            for (std::size_t m = 0; m < first; ++m) term[first + m] = areaTerm(angleAt(level, m));
        }
        for (std::size_t m = 0; m < kReferenceNodes; ++m) {
            const double THETA = angleAt(kReferenceLevel, m);
            sine[m] = std::sin(THETA);
            cosine[m] = std::cos(THETA);
        }
        // The dry angle by area fraction (area term over pi, falling from 1
        // at angle 0 to 0 at a full turn), from samples of the angle.
        std::array<double, kFractionSteps + 1> angleByFraction{};
        const double turn = 2.0 * kPi;
        std::size_t k = 0;
        double anglePrev = 0.0, fractionPrev = 1.0;
        double angleNext = turn / kAngleSamples, fractionNext = areaTerm(angleNext) / kPi;
        for (std::size_t step = kFractionSteps + 1; step-- > 0;) {
            const double fraction = static_cast<double>(step) / kFractionSteps;
            while (fractionNext > fraction && k + 1 < kAngleSamples) {
                ++k;
                anglePrev = angleNext;
                fractionPrev = fractionNext;
                angleNext = turn * static_cast<double>(k + 1) / kAngleSamples;
                fractionNext = k + 1 == kAngleSamples ? 0.0 : areaTerm(angleNext) / kPi;
            }
            const double span = fractionPrev - fractionNext;
            const double part = span > 0.0 ? (fractionPrev - fraction) / span : 0.0;
            angleByFraction[step] = anglePrev + part * (angleNext - anglePrev);
        }
        // Those angles made exact by Newton steps, and between them cubic
        // pieces matching the angle and its rate of change at both ends. At
        // the ends of the table the rate runs to infinity: the end pieces
        // are left to the cube law instead (see dryAngle).
        std::array<double, kFractionSteps + 1> rate{};  // d angle / d fraction
        for (std::size_t step = 1; step < kFractionSteps; ++step) {
            const double fraction = static_cast<double>(step) / kFractionSteps;
            double THETA = angleByFraction[step];
            for (int newton = 0; newton < 4; ++newton) THETA -= (areaTerm(THETA) / kPi - fraction) / (-(1.0 - std::cos(THETA)) * kHalf / kPi);
            angleByFraction[step] = THETA;
            rate[step] = -2.0 * kPi / (1.0 - std::cos(THETA));
        }
        constexpr double kStep = 1.0 / kFractionSteps;
        for (std::size_t step = 1; step + 1 < kFractionSteps; ++step) {
            const double a = angleByFraction[step], b = angleByFraction[step + 1];
            const double ra = rate[step] * kStep, rb = rate[step + 1] * kStep;
            const double c0 = a, c1 = ra, c2 = 3.0 * (b - a) - 2.0 * ra - rb, c3 = 2.0 * (a - b) + ra + rb;
            const double middle = c0 + 0.5 * (c1 + 0.5 * (c2 + 0.5 * c3));
            Piece& piece = pieces[step];
            piece.c0 = c0 * kGridStepsPerRadian;
            piece.c1 = c1 * kGridStepsPerRadian;
            piece.c2 = c2 * kGridStepsPerRadian;
            piece.c3 = c3 * kGridStepsPerRadian;
            piece.perSlope = -2.0 / (1.0 - std::cos(middle));
        }
    }

    // The dry angle over a step of the area fraction, in steps of the grid,
    // by the share u of the step: c0 + u (c1 + u (c2 + u c3)); and the angle
    // per unit of the area term in the middle of the step.
    struct Piece {
        double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0, perSlope = 0.0;
    };
    std::array<Piece, kFractionSteps> pieces{};

    std::array<double, kTabledNodes> term{};          // by node 2^L + m
    std::array<double, kReferenceNodes> sine{}, cosine{};  // by m at the reference level
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// The search itself, from index m of level L (so L halvings done), its
// bounds in closed form. Terms of the tabled levels are read, not computed:
// the same numbers. `tabled` is false where the inputs are not finite: the
// bounds may then stand still while the tree would move on.
double searchFrom(double D, double AREQ, int level, std::uint64_t m, bool tabled) {
    const Tables& t = tables();
    double THLO = static_cast<double>(m) * share(level);
    double THHI = static_cast<double>(m + 1) * share(level);
    std::size_t node = (std::size_t{1} << level) + m;
    double THETA = 0.0;
    for (int halving = level; halving < kMaxDryAngleHalvings; ++halving) {
        THETA = (THHI + THLO) / 2.0;
        const bool inTable = tabled && halving < kTabledLevels;
        const double AWET = (D * kQuarter * D) * (inTable ? t.term[node] : areaTerm(THETA));  // m2
        if (AREQ > AWET) {
            THHI = THETA;  // too little wet area: a smaller dry angle
            node = 2 * node;
        } else if (AWET > AREQ) {
            THLO = THETA;
            node = 2 * node + 1;
        }
        if (std::fabs(AREQ - AWET) <= kDryAngleTolerance) break;
    }
    return THETA;
}

// The sine and cosine of THETA = the reference angle + DELTA (|DELTA| at most
// half the h of the reference level, 3.1e-3): sums of angles with the series
// of DELTA to its fifth power; what is left off is below 2e-18.
struct SineCosine {
    double sine, cosine;
};
inline SineCosine nearReference(double S, double C, double DELTA) {
    constexpr double kSin3 = -1.0 / 6.0, kSin5 = 1.0 / 120.0, kCos2 = -0.5, kCos4 = 1.0 / 24.0;
    const double d2 = DELTA * DELTA;
    const double sinD = DELTA + DELTA * d2 * (kSin3 + d2 * kSin5);
    const double cosD = 1.0 + d2 * (kCos2 + d2 * kCos4);
    return {S * cosD + C * sinD, C * cosD - S * sinD};
}

// Inputs for which the checked path below is used: a section and an area of
// ordinary size, so that the margin below stays far above the spacing of
// numbers near the tolerance, and nothing overflows.
constexpr double kSmallestScale = 1.0e-6;  // m2: D of 2 mm
constexpr double kLargestScale = 1.0e6;    // m2

// The area worked out with the series stands within a few 1e-15 of the
// scale of the area the search works out with the library's sine (both
// roundings, the series and the library's error): a turn or a stop decided
// with this margin to spare is the search's own.
constexpr double kMarginPerScale = 0x1.0p-40;  // 9.1e-13

// The path of the guess through the reference node and below, each turn
// checked in order: with the tabled terms near the top, below them with the
// series and the margin. The search goes on from the first turn not
// confirmed: it stops there when that is certain, otherwise it evaluates
// that angle itself.
double checkedWalk(double D, double AREQ, double guess, std::uint64_t reference) {
    const Tables& t = tables();
    const double scale = D * kQuarter * D;
    constexpr double kSide[2] = {-1.0, 1.0};  // smaller, larger: an exact change of sign
    constexpr int kDeepLevels = kGuessedLevels - kReferenceLevel;
    double deepPosition = guess / share(kGuessedLevels);
    const double deepLowest = static_cast<double>(reference << kDeepLevels);
    const double deepHighest = static_cast<double>(((reference + 1) << kDeepLevels) - 1);
    if (!(deepPosition >= deepLowest)) deepPosition = deepLowest;
    if (!(deepPosition <= deepHighest)) deepPosition = deepHighest;
    const auto path = static_cast<std::uint64_t>(deepPosition);  // index at the deepest guessed level

    // Down to the reference node: the turns with the tabled terms, beyond
    // the area required by more than the tolerance on the larger side, short
    // of it by more than the tolerance on the smaller side (so no stop on the
    // way); no number is never confirmed.
    for (int level = 0; level < kTabledLevels; ++level) {
        const std::uint64_t m = path >> (kGuessedLevels - level);
        const std::size_t larger = (path >> (kGuessedLevels - 1 - level)) & 1u;
        const double AWET = scale * t.term[(std::size_t{1} << level) + m];
        if (!((AWET - AREQ) * kSide[larger] > kDryAngleTolerance)) {
            if (std::fabs(AREQ - AWET) <= kDryAngleTolerance) return angleAt(level, m);
            return searchFrom(D, AREQ, level, m, true);
        }
    }
    // Below it, with the series about the reference angle.
    const double S = t.sine[reference], C = t.cosine[reference];
    const double THREF = angleAt(kReferenceLevel, reference);
    const double margin = kMarginPerScale * scale;
    const double beyond = kDryAngleTolerance + margin;  // a certain turn, no stop
    const double within = kDryAngleTolerance - margin;  // a certain stop
    int level = kTabledLevels;
    for (; level < kGuessedLevels; ++level) {
        const std::uint64_t m = path >> (kGuessedLevels - level);
        const std::size_t larger = (path >> (kGuessedLevels - 1 - level)) & 1u;
        const double THETA = angleAt(level, m);
        const SineCosine sc = nearReference(S, C, THETA - THREF);
        const double excess = scale * (kPi - (THETA - sc.sine) * kHalf) - AREQ;
        if (!(excess * kSide[larger] > beyond)) {
            if (std::fabs(excess) < within) return THETA;
            break;
        }
    }
    return searchFrom(D, AREQ, level, path >> (kGuessedLevels - level), true);
}

}  // namespace

// Each halving goes one way or the other as the required area lies above or
// below the wet area at the angle tried, and below the tabled levels each
// costs a sine. But the wet area falls steadily as the dry angle grows, so
// the search only ever turns towards the angle sought, and stops at the
// first angle on the way whose area is within the tolerance. The angle is
// guessed (cubic pieces over the area fraction), the stop foreseen from the
// slope, and the foreseen stop checked with a margin: the area at its angle
// within the tolerance, and the areas at the two bounds of its interval
// beyond it, on their sides. Every angle tried above lies beyond one of
// those bounds, so by the steady fall of the area each of those turns is as
// foreseen and none of them stops. When a check fails, the path is walked
// turn by turn. Either way the angles, areas and result are those of the
// plain search.
double dryAngle(double D, double AREQ) {
    const double scale = D * kQuarter * D;
    if (!std::isfinite(AREQ) || !std::isfinite(scale)) return searchFrom(D, AREQ, 0, 0, false);
    if (!(scale >= kSmallestScale && scale <= kLargestScale)) return searchFrom(D, AREQ, 0, 0, true);
    const double perScale = 1.0 / scale;
    // The area fraction (area term over pi) in steps of the table, near
    // enough for a guess.
    const double at = AREQ * (perScale * kStepsPerTerm);
    if (!(at > 0.0 && at < static_cast<double>(kFractionSteps))) return searchFrom(D, AREQ, 0, 0, true);

    const Tables& t = tables();
    const auto step = static_cast<std::size_t>(at);
    double x = 0.0;          // the guess on the grid
    double perSlope = 0.0;  // radians per unit of the area term
    if (step > 0 && step + 1 < kFractionSteps) {
        const Tables::Piece& piece = t.pieces[step];
        const double u = at - static_cast<double>(step);
        const double u2 = u * u;
        x = (piece.c0 + u * piece.c1) + u2 * (piece.c2 + u * piece.c3);
        perSlope = piece.perSlope;
    } else {
        const double target = AREQ * perScale;  // the area term sought
        // Next to a full section the area term falls short of pi by the cube
        // of the dry angle over 12; next to an empty one it is the cube of
        // the wet angle over 12. Then Newton steps, and the path walked: the
        // slope changes too fast here to foresee the stop by it.
        double guess = step == 0 ? 2.0 * kPi - std::cbrt(12.0 * target) : std::cbrt(12.0 * (kPi - target));
        std::size_t reference = 0;
        for (int newton = 0; newton < 3; ++newton) {
            if (!(guess >= 0.0 && guess <= 2.0 * kPi)) return searchFrom(D, AREQ, 0, 0, true);
            reference = static_cast<std::size_t>(std::min(guess * kReferenceNodesPerRadian, static_cast<double>(kReferenceNodes) - 0.5));
            const SineCosine sc = nearReference(t.sine[reference], t.cosine[reference], guess - angleAt(kReferenceLevel, reference));
            const double slope = -(1.0 - sc.cosine) * kHalf;
            if (!(slope < 0.0)) break;
            guess -= (kPi - (guess - sc.sine) * kHalf - target) / slope;
        }
        return checkedWalk(D, AREQ, guess, reference);
    }

    const double guess = x * kRadiansPerGridStep;
    if (!(x >= 0.0 && x < kFinest)) return searchFrom(D, AREQ, 0, 0, true);
    const auto X = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
    const auto reference = X >> (kGridLevel - kReferenceLevel);

    // The stop foreseen: the first level whose angle on the guess's path
    // lies within the reach W of the tolerance (by the slope) of the guess.
    // On the grid, the angle of level L is the index at L followed by a one
    // (bit s = 31 - L) and zeros: the guess lies within W of it where its
    // bits below s are at most W after a one at s, or at least 2^s - W after
    // a zero. With 2^(q-1) <= W < 2^q, no bit s above q qualifies while the
    // bits from q up to s - 1 are not all alike, nor one within a run of
    // like bits starting at q; every bit below q does. So the first is the
    // bit that ends that run, or q, or q - 1, whichever first qualifies.
    double reach = std::fabs(kDryAngleTolerance * perScale * perSlope) * kGridStepsPerRadian;
    if (!(reach < kFinest)) reach = kFinest;
    const auto W = static_cast<std::uint64_t>(static_cast<std::int64_t>(reach));
    const auto q = static_cast<int>(std::bit_width(W));
    const std::uint64_t fromQ = X >> q;
    // The run of like bits from q: ones counted as the zeros of the complement.
    const int runEnd = q + std::countr_zero(fromQ ^ (std::uint64_t{0} - (fromQ & 1u)));
    auto within = [&](int bit) {
        const std::uint64_t half = std::uint64_t{1} << (bit & 63);
        const std::uint64_t below = X & (half - 1);
        const std::uint64_t distance = (X & half) != 0 ? below : half - below;
        return (bit >= 0) & (bit < kGridLevel) & (distance <= W);
    };
    const bool atRunEnd = within(runEnd), atQ = within(q);
    const int bit = atRunEnd ? runEnd : atQ ? q : q - 1;
    const int level = kGridLevel - 1 - bit;
    if (level < 0 || level >= kGuessedLevels) return checkedWalk(D, AREQ, guess, reference);

    // The foreseen stop checked: the area at its angle within the tolerance,
    // and at each bound of its interval beyond the tolerance on its side
    // (a bound of 0 or 2 pi has no angle tried beyond it).
    const std::uint64_t m = X >> (kGridLevel - level);
    const double THETA = angleAt(level, m);
    const double margin = kMarginPerScale * scale;
    const bool first = m == 0, last = m + 1 == (std::uint64_t{1} << level);
    if (level < kReferenceLevel) {
        // Exact terms of the table, the search's own; the bounds are angles
        // tried above, found by their trailing zeros.
        auto excessAt = [&](int L, std::uint64_t index) { return scale * t.term[(std::size_t{1} << L) + index] - AREQ; };
        auto boundExcess = [&](std::uint64_t b) {
            const int zeros = std::countr_zero(b);
            return excessAt(level - 1 - zeros, b >> (zeros + 1));
        };
        if (std::fabs(excessAt(level, m)) <= kDryAngleTolerance && (first || boundExcess(m) > kDryAngleTolerance + margin) &&
            (last || -boundExcess(m + 1) > kDryAngleTolerance + margin))
            return THETA;
        return checkedWalk(D, AREQ, guess, reference);
    }
    const double S = t.sine[reference], C = t.cosine[reference];
    const double THREF = angleAt(kReferenceLevel, reference);
    const SineCosine sc = nearReference(S, C, THETA - THREF);
    const double excess = scale * (kPi - (THETA - sc.sine) * kHalf) - AREQ;
    // The bounds lie h/2 either side of the angle. The area there differs
    // from the area at the angle by the slope, scale (1 - cos THETA) / 2, times
    // h/2, give or take the curvature, scale |sin| / 2 at most, times
    // (h/2)^2 / 2; |sin| between them is within h/2 of |sin THETA|.
    const double h = share(level);
    const double change = scale * (1.0 - sc.cosine) * h * 0.25;
    const double curvature = scale * (std::fabs(sc.sine) + h * kHalf) * (h * h * 0.0625);
    const bool stops = std::fabs(excess) < kDryAngleTolerance - margin;
    const bool lowerBeyond = first || excess + change - curvature > kDryAngleTolerance + margin;
    const bool upperBeyond = last || -(excess - change + curvature) > kDryAngleTolerance + margin;
    if (stops & lowerBeyond & upperBeyond) return THETA;
    return checkedWalk(D, AREQ, guess, reference);
}

}  // namespace talm
