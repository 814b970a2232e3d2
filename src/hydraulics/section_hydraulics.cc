#include "hydraulics/section_hydraulics.h"

#include <cmath>

#include "diagnostics/errors.h"
#include "diagnostics/message_table.h"

namespace talm {

namespace {

constexpr double kKutterBase = 23.0;  // constant term of the Kutter coefficient

[[noreturn]] void overflow() {
    throw RunStop(Diagnostic().bell().line({kLineOverflowSearch}).explainedBy(kMsgOverflowSize));
}

double kutterSlopeTerm(double S) { return static_cast<double>(kKutterConstant) / S; }

// P and K of the Kutter formula at slope S and roughness n.
void kutterTerms(double S, double n, double& P, double& K) {
    const double c = kutterSlopeTerm(S);
    P = std::sqrt(S) * (1.0 / n + kKutterBase + c);
    K = n * (kKutterBase + c);
}

double kutterVelocity(double R, double S, double n) {
    double P, K;
    kutterTerms(S, n, P, K);
    return R * P / (std::sqrt(R) + K);
}

}  // namespace

double rainfallIntensity(std::int32_t IFINT, float A, float B, float C, double T) {
    const double a = A, b = B, c = C;
    if (IFINT == 1) return a / (T + b + c);
    if (IFINT == 2) return a / (std::pow(T, b) + c);
    return a / (std::sqrt(T) + b + c);
}

FullSectionTerms::FullSectionTerms(const SizeTable& sizes) {
    for (std::int32_t i = 1; i <= kMaxSizes; ++i) R23[i] = manningRadiusTerm(sizes.HRAD[i]);
}

double sectionVelocity(float R, double S, float N, std::int32_t IFORM) {
    return sectionVelocity(R, IFORM == 1 ? manningRadiusTerm(R) : 0.0f, S, N, IFORM);
}

double sectionVelocity(float R, float R23, double S, float N, std::int32_t IFORM) {
    const double n = N;
    if (IFORM == 1) return 1.0 / n * static_cast<double>(R23) * std::sqrt(S);
    return kutterVelocity(static_cast<double>(R), S, n);
}

bool slopeForVelocity(double V, double& S, float R, float N, std::int32_t IFORM) {
    return slopeForVelocity(V, S, R, manningRadiusTerm(R), N, IFORM);
}

bool slopeForVelocity(double V, double& S, float R, float R23, float N, std::int32_t IFORM) {
    const double n = N;
    const double r23 = static_cast<double>(R23);
    const double t = n * V / r23;
    S = t * t;
    if (IFORM == 1) return true;
    double lower = 0.0;
    double upper = 2.0 * S;
    // For small, rough sections Kutter's coefficient lies far below Manning's
    // and the velocity at twice the Manning slope is still short of V: the
    // upper end is doubled until it holds the slope sought. Where the root
    // lay inside, the interval is unchanged.
    for (int doubling = 0; V - kutterVelocity(static_cast<double>(R), upper, n) >= kKutterTolerance; ++doubling) {
        if (doubling == kKutterMaxDoublings) return false;
        upper *= 2.0;
    }
    for (int halving = 0; halving < kKutterMaxHalvings; ++halving) {
        const double mid = (lower + upper) / 2.0;
        S = mid;
        const double vMid = kutterVelocity(static_cast<double>(R), mid, n);
        if (std::fabs(vMid - V) < kKutterTolerance) return true;
        if (vMid - V < 0.0)
            lower = mid;
        else
            upper = mid;
    }
    return false;
}

void raiseToHydraulicRadius(double V, double S, const OneBased<float, kMaxSizes>& HRAD, std::int32_t& IX, float N, std::int32_t IFORM) {
    const double n = N;
    float Rreq;
    if (IFORM == 1) {
        Rreq = static_cast<float>(std::pow(n * V / std::sqrt(S), kManningInverseExponent));
    } else {
        double P, K;
        kutterTerms(S, n, P, K);
        const float x = static_cast<float>((V + std::sqrt(V * V + 4.0 * P * V * K)) / (2.0 * P));
        Rreq = static_cast<float>(static_cast<double>(x) * static_cast<double>(x));
    }
    for (std::int32_t i = IX; i >= 1 && i <= kMaxSizes; ++i) {
        if (HRAD[i] >= Rreq) {
            IX = i;
            return;
        }
    }
    overflow();
}

void raiseToFlowArea(double X, const OneBased<float, kMaxSizes>& SECA, std::int32_t& IX) {
    for (std::int32_t i = IX; i >= 1 && i <= kMaxSizes; ++i) {
        if (static_cast<double>(SECA[i]) >= X) {
            IX = i;
            return;
        }
    }
    overflow();
}

}  // namespace talm
