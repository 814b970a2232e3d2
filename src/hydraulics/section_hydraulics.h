// Formulas of the design: rainfall intensity, Manning and Kutter velocity,
// the slope for a velocity, and the searches for the smallest adequate size.
//
// Units: m, m2, m/s, slopes as fractions, minutes, mm/h.
// Precision: R^(2/3) is a single-precision power; everything else is
// evaluated in double, and single quantities are widened.
#pragma once

#include <cstdint>

#include "header/design_params.h"

namespace talm {

constexpr float kKutterConstant = 0.00155f;              // slope term of the Kutter coefficient
constexpr float kManningExponent = 2.0f / 3.0f;          // single value nearest 2/3
constexpr double kManningInverseExponent = 1.5;          // radius from Manning: exponent 3/2
constexpr double kKutterTolerance = static_cast<double>(1.0e-8f);  // m/s, on the velocity
constexpr int kKutterMaxHalvings = 200;                  // bound of the Kutter slope bisection
constexpr int kKutterMaxDoublings = 60;                  // bound of the widening of its upper end

// GNG: rainfall intensity (mm/h) at time of concentration T (min).
// IFINT 1: A/(t+B+C); 2: A/(t^B+C); other: A/(sqrt(t)+B+C).
double GNG(std::int32_t IFINT, float A, float B, float C, double T);

// VRET: velocity (m/s) for hydraulic radius R (m), slope S and roughness N.
// IFORM 1 Manning, other Kutter.
double VRET(float R, double S, float N, std::int32_t IFORM);

// SRET: the slope at which a section of hydraulic radius R reaches velocity V.
// Kutter: bisection between 0 and twice the Manning slope, the upper end
// doubled first (at most kKutterMaxDoublings times) while it lies below the
// slope sought. Returns false when the bisection does not meet its tolerance
// within kKutterMaxHalvings halvings (S then holds the last trial).
bool SRET(double V, double& S, float R, float N, std::int32_t IFORM);

// ARET: raises IX to the first index (IX..60) whose HRAD gives at least
// velocity V at slope S. Throws RunStop ("Overflow", message 15) if none.
void ARET(double V, double S, const OneBased<float, kMaxSizes>& HRAD, std::int32_t& IX, float N, std::int32_t IFORM);

// DRET: raises IX to the first index (IX..60) whose SECA is at least X.
// Throws RunStop ("Overflow", message 15) if none.
void DRET(double X, const OneBased<float, kMaxSizes>& SECA, std::int32_t& IX);

}  // namespace talm
