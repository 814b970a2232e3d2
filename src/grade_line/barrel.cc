#include "grade_line/barrel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace talm::grade {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCirclePeak = 0.938181214516852;  // depth of a circle's greatest conveyance (fraction of D)
constexpr double kRoofFrom = 0.97;                  // a box cell's roof is wetted from this share of its height
constexpr double kTightest = 1.0e-9;                // relative: no depth closer to 0 or to the crown
constexpr double kDepthTolerance = 1.0e-7;          // m: the depth searches stop below this change
constexpr int kSearchSteps = 100;                   // bound of a depth search

// The depth where `f` (increasing, f(low) < 0 < f(high)) crosses zero:
// Newton's steps from `guess`, halving the bracket where a step leaves it.
template <typename F>
double increasingRoot(F f, double low, double high, double guess) {
    double y = std::clamp(guess, low, high);
    for (int i = 0; i < kSearchSteps; ++i) {
        double rate = 0.0;
        const double value = f(y, rate);
        if (value < 0.0)
            low = y;
        else
            high = y;
        double next = rate > 0.0 ? y - value / rate : low - 1.0;
        if (!(next > low && next < high)) next = (low + high) / 2.0;
        if (std::fabs(next - y) < kDepthTolerance || high - low < kDepthTolerance) return next;
        y = next;
    }
    return y;
}

// Critical and normal depths of a circle as shares of its diameter, for a
// first guess: the circle's own dimensionless functions of the share of
// depth, tabulated once and read back by interpolation (the guess is then
// within about 1e-7 D, and one Newton step finishes it).
constexpr int kTableSteps = 2048;
constexpr double kCriticalTop = 0.999;  // the critical table's last share of depth

struct CircleTable {
    std::array<double, kTableSteps + 1> value;  // at share of depth `top * i / kTableSteps`
    double top;

    // The share of depth where the tabulated (increasing) value is `v`.
    double shareAt(double v) const {
        if (v <= value[0]) return 0.0;
        if (v >= value[kTableSteps]) return top;
        const auto above = static_cast<std::size_t>(std::upper_bound(value.begin(), value.end(), v) - value.begin());
        const double share = (v - value[above - 1]) / (value[above] - value[above - 1]);
        return top * (static_cast<double>(above - 1) + share) / kTableSteps;
    }
};

// Area, top width and perimeter of a circle of diameter 1 at share of depth y.
void unitCircle(double y, double& area, double& width, double& perimeter) {
    const double c = std::clamp(1.0 - 2.0 * y, -1.0, 1.0);
    const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
    const double half = std::acos(c);
    area = (half - s * c) / 4.0;
    width = s;
    perimeter = half;
}

// The function `f` of a circle of diameter 1 (area, top width, perimeter)
// tabulated over the shares of depth up to `top`.
template <typename F>
CircleTable tabulate(double top, F f) {
    CircleTable t{};
    t.top = top;
    for (int i = 1; i <= kTableSteps; ++i) {
        double a, w, p;
        unitCircle(top * i / kTableSteps, a, w, p);
        t.value[static_cast<std::size_t>(i)] = f(a, w, p);
    }
    return t;
}

// (A^3 / T) / D^5: the critical flow's q^2/g over D^5.
const CircleTable& criticalTable() {
    static const CircleTable table = tabulate(kCriticalTop, [](double a, double w, double) { return a * a * a / w; });
    return table;
}

// A R^(2/3) / D^(8/3): the normal flow's n q / sqrt(S) over D^(8/3).
const CircleTable& normalTable() {
    static const CircleTable table =
        tabulate(kCirclePeak, [](double a, double, double p) { return a * std::cbrt(a * a / (p * p)); });
    return table;
}

}  // namespace

Barrel Barrel::circle(double diameter, double n, double slope) {
    Barrel b;
    b.circular_ = true;
    b.width_ = b.height_ = diameter;
    b.n_ = n;
    b.slope_ = slope;
    b.fullArea_ = kPi * diameter * diameter / 4.0;
    b.fullPerimeter_ = kPi * diameter;
    b.fullConveyance_ = b.conveyanceOf(b.fullArea_, b.fullPerimeter_);
    b.peakDepth_ = kCirclePeak * diameter;
    b.peakConveyance_ = b.conveyance(b.peakDepth_);
    return b;
}

Barrel Barrel::box(double width, double height, double n, double slope) {
    Barrel b;
    b.circular_ = false;
    b.width_ = width;
    b.height_ = height;
    b.n_ = n;
    b.slope_ = slope;
    b.fullArea_ = width * height;
    b.fullPerimeter_ = 2.0 * (width + height);
    b.fullConveyance_ = b.conveyanceOf(b.fullArea_, b.fullPerimeter_);
    b.peakDepth_ = kRoofFrom * height;
    b.peakConveyance_ = b.conveyance(b.peakDepth_);
    return b;
}

Wetted Barrel::wetted(double y) const {
    Wetted w;
    if (circular_) {
        const double r = height_ / 2.0;
        const double c = std::clamp(1.0 - y / r, -1.0, 1.0);  // cosine of half the wetted angle
        const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
        const double half = std::acos(c);
        w.area = r * r * (half - s * c);
        w.topWidth = 2.0 * r * s;
        w.perimeter = 2.0 * r * half;
        w.moment = r * r * r * (s - s * s * s / 3.0 - half * c);
        w.perimeterRate = s > 0.0 ? 2.0 / s : 0.0;
        return w;
    }
    w.area = width_ * y;
    w.topWidth = width_;
    w.perimeter = width_ + 2.0 * y;
    w.perimeterRate = 2.0;
    const double roof = (y / height_ - kRoofFrom) / (1.0 - kRoofFrom);
    if (roof > 0.0) {
        w.perimeter += roof * width_;
        w.perimeterRate += width_ / ((1.0 - kRoofFrom) * height_);
    }
    w.moment = width_ * y * y / 2.0;
    return w;
}

double Barrel::conveyanceOf(double area, double perimeter) {
    if (perimeter <= 0.0) return 0.0;
    const double r = area / perimeter;
    return area * std::cbrt(r * r);
}

double Barrel::conveyance(double y) const {
    const Wetted w = wetted(y);
    return conveyanceOf(w.area, w.perimeter);
}

Barrel::State Barrel::state(double q, double y) const {
    State s;
    s.depth = y;
    const double nq = n_ * q;
    if (y >= height_) {
        s.area = fullArea_;
        s.velocity = q / fullArea_;
        s.energy = y + s.velocity * s.velocity / (2.0 * kGravity);
        s.friction = nq * nq / (fullConveyance_ * fullConveyance_);
        s.energyRate = 1.0;
        return s;
    }
    const Wetted w = wetted(std::max(y, kTightest * height_));
    const double perArea = 1.0 / w.area, perPerimeter = 1.0 / w.perimeter;
    s.area = w.area;
    s.velocity = q * perArea;
    const double head = s.velocity * s.velocity / (2.0 * kGravity);
    s.energy = y + head;
    s.froude2 = 2.0 * head * w.topWidth * perArea;
    s.energyRate = 1.0 - s.froude2;
    // Sf = (n q / A)^2 / R^(4/3)
    const double r = w.area * perPerimeter;
    const double nqa = nq * perArea;
    s.friction = nqa * nqa / (r * std::cbrt(r));
    s.frictionRate = s.friction * (4.0 / 3.0 * w.perimeterRate * perPerimeter - 10.0 / 3.0 * w.topWidth * perArea);
    return s;
}

double Barrel::specificForce(double q, double y) const {
    if (y >= height_) return q * q / (kGravity * fullArea_) + fullArea_ * (y - height_ / 2.0);
    const Wetted w = wetted(std::max(y, kTightest * height_));
    return q * q / (kGravity * w.area) + w.moment;
}

double Barrel::criticalDepth(double q) const {
    const double top = (1.0 - kTightest) * height_;
    if (q <= 0.0) return 0.0;
    const double q2g = q * q / kGravity;
    if (!circular_) return std::min(top, std::cbrt(q2g / (width_ * width_)));
    // A^3 - (q^2/g) T = 0, rising with the depth: 3 A^2 T - (q^2/g) T'.
    const double r = height_ / 2.0;
    const auto f = [&](double y, double& rate) {
        const Wetted w = wetted(y);
        const double c = 1.0 - y / r;
        const double s = std::sqrt(std::max(1.0 - c * c, kTightest));
        rate = 3.0 * w.area * w.area * w.topWidth - q2g * 2.0 * c / s;
        return w.area * w.area * w.area - q2g * w.topWidth;
    };
    const double d2 = height_ * height_;
    const double guess = criticalTable().shareAt(q2g / (d2 * d2 * height_)) * height_;
    return increasingRoot(f, kTightest * height_, top, std::clamp(guess, kTightest * height_, top));
}

bool Barrel::normalDepth(double q, double& depth) const {
    if (slope_ <= 0.0 || n_ <= 0.0) return false;
    if (q <= 0.0) {
        depth = 0.0;
        return true;
    }
    const double target = n_ * q / std::sqrt(slope_);
    if (target > peakConveyance_) return false;
    // A R^(2/3) = n q / sqrt(S), rising up to the peak; cubed, A^5 - t^3 P^2:
    // 5 A^4 T - 2 t^3 P P'.
    const double target3 = target * target * target;
    const auto f = [&](double y, double& rate) {
        const Wetted w = wetted(y);
        const double a2 = w.area * w.area;
        rate = 5.0 * a2 * a2 * w.topWidth - 2.0 * target3 * w.perimeter * w.perimeterRate;
        return a2 * a2 * w.area - target3 * w.perimeter * w.perimeter;
    };
    double guess = 0.5 * peakDepth_;
    if (circular_) guess = normalTable().shareAt(target / std::pow(height_, 8.0 / 3.0)) * height_;
    depth = increasingRoot(f, kTightest * height_, peakDepth_, std::clamp(guess, kTightest * height_, peakDepth_));
    return true;
}

}  // namespace talm::grade
