// Formulas of the design: rainfall intensity, Manning and Kutter velocity,
// the slope for a velocity, and the searches for the smallest adequate size.
//
// Units: m, m2, m/s, slopes as fractions, minutes, mm/h.
// Precision: R^(2/3) is a single-precision power; everything else is
// evaluated in double, and single quantities are widened.
#pragma once

#include <cmath>
#include <cstdint>

#include "header/design_params.h"

namespace talm {

constexpr float kKutterConstant = 0.00155f;              // slope term of the Kutter coefficient
constexpr float kManningExponent = 2.0f / 3.0f;          // single value nearest 2/3
constexpr double kManningInverseExponent = 1.5;          // radius from Manning: exponent 3/2
constexpr double kKutterTolerance = static_cast<double>(1.0e-8f);  // m/s, on the velocity
constexpr int kKutterMaxHalvings = 200;                  // bound of the Kutter slope bisection
constexpr int kKutterMaxDoublings = 60;                  // bound of the widening of its upper end

// Rainfall intensity (mm/h) at time of concentration T (min), the
// formula's GNG. IFINT 1: A/(t+B+C); 2: A/(t^B+C); other: A/(sqrt(t)+B+C).
double rainfallIntensity(std::int32_t IFINT, float A, float B, float C, double T);

// R^(2/3) of Manning's formula: a single-precision power of the radius.
inline float manningRadiusTerm(float R) { return std::pow(R, kManningExponent); }

// The Manning terms of the full sections of a size table, each worked out
// once (the design asks for them at every velocity of a full section).
struct FullSectionTerms {
    explicit FullSectionTerms(const SizeTable& sizes);
    OneBased<float, kMaxSizes> R23;  // manningRadiusTerm(HRAD[i])
};

// Velocity (m/s) of a section of hydraulic radius R (m) at slope S with
// roughness N (VRET). IFORM 1 Manning, other Kutter. With `R23`, R's Manning
// term already worked out.
double sectionVelocity(float R, double S, float N, std::int32_t IFORM);
double sectionVelocity(float R, float R23, double S, float N, std::int32_t IFORM);

// The slope at which a section of hydraulic radius R reaches velocity V (SRET).
// Kutter: bisection between 0 and twice the Manning slope, the upper end
// doubled first (at most kKutterMaxDoublings times) while it lies below the
// slope sought. Returns false when the bisection does not meet its tolerance
// within kKutterMaxHalvings halvings (S then holds the last trial). With
// `R23`, R's Manning term already worked out.
bool slopeForVelocity(double V, double& S, float R, float N, std::int32_t IFORM);
bool slopeForVelocity(double V, double& S, float R, float R23, float N, std::int32_t IFORM);

// Raises IX to the first index (IX..60) whose HRAD gives at least velocity
// V at slope S (ARET). Throws RunStop ("Overflow", message 15) if none.
void raiseToHydraulicRadius(double V, double S, const OneBased<float, kMaxSizes>& HRAD, std::int32_t& IX, float N, std::int32_t IFORM);

// Raises IX to the first index (IX..60) whose SECA is at least X (DRET).
// Throws RunStop ("Overflow", message 15) if none.
void raiseToFlowArea(double X, const OneBased<float, kMaxSizes>& SECA, std::int32_t& IX);

}  // namespace talm
