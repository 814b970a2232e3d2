// Design parameters and the size table, read once from the header of the
// input file and only read afterwards.
#pragma once

#include <cstdint>

#include "records/one_based.h"

namespace talm {

constexpr int kMaxSizes = 60;      // entries of the size table
constexpr int kIntensitySets = 3;  // sets of rainfall-formula constants

struct DesignParams {
    std::int32_t IFINT = 0;               // rainfall formula: 1 Talbot, 2 Cleveland/Sherman, other Ishiguro
    OneBased<float, kIntensitySets> RA;   // constant A of each set
    OneBased<float, kIntensitySets> RB;   // constant B of each set
    OneBased<float, kIntensitySets> RC;   // constant C of each set
    std::int32_t IFCIR = 0;               // velocity formula of circular sizes: 1 Manning, other Kutter
    std::int32_t IFBOX = 0;               // velocity formula of box sizes: 1 Manning, other Kutter
    std::int32_t IRPT = 0;                // 1: actual (part-full) velocities and the 307-column listing
    std::int32_t ICONN = 0;               // junctions: 1 crown to crown, other centre line to centre line
    float CDEF = 0.0f;                    // default runoff coefficient (-)
    float TDEF = 0.0f;                    // default inlet time of a head pipe (min)
    float VMAX = 0.0f;                    // largest velocity admitted (m/s)
    float VMIN = 0.0f;                    // smallest velocity admitted (m/s)
    float COVMIN = 0.0f;                  // minimum cover over the outside top of a pipe (m)
    float DMAX = 0.0f;                    // largest circular diameter admitted (m)
    float DMIN = 0.0f;                    // smallest circular diameter admitted (m)
};

// Circular sizes in entries 1..NCIR, box culverts in NCIR+1..NSIZE, each in
// the order of the header; entries after NSIZE are zero (a zero width ends
// the table for the searches).
struct SizeTable {
    std::int32_t NCIR = 0;                 // number of circular sizes
    std::int32_t NSIZE = 0;                // number of all sizes
    OneBased<std::int32_t, kMaxSizes> NBAR;   // box cells; 0 = circular pipe
    OneBased<float, kMaxSizes> WIDTH;         // inner diameter, or inner width of one cell (m)
    OneBased<float, kMaxSizes> HEIGHT;        // inner height (m); the diameter for a pipe
    OneBased<float, kMaxSizes> THICK;         // wall thickness (m)
    OneBased<std::int32_t, kMaxSizes> ISET;   // rainfall constant set 1..3 of this size
    OneBased<float, kMaxSizes> ROUGH;         // roughness coefficient n (-)
    OneBased<float, kMaxSizes> SECA;          // design flow area (m2)
    OneBased<float, kMaxSizes> HRAD;          // design hydraulic radius (m)

    bool exists(int i) const { return i >= 1 && i <= kMaxSizes && WIDTH[i] != 0.0f; }
};

// Single-precision pi held in double, as the section formulas use it.
constexpr double kPi = static_cast<double>(3.14159265358979323846f);  // 3.1415927410125732
// Depth fraction at which a box cell is designed, single value widened.
constexpr double kBoxDepthFraction = static_cast<double>(0.9f);       // 0.8999999761581421

}  // namespace talm
