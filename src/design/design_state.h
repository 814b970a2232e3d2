// Design state of the current pipe, shared by the stages of its design.
// Every pipe overwrites it; it is not cleared between pipes.
#pragma once

#include <cstdint>

namespace talm {

struct DesignState {
    std::int32_t IPIPE = 0;   // index of the pipe being designed
    std::int32_t IOUT = 0;    // position in OUTLET of the tree being designed
    std::int32_t ISZ = 0;     // size index of the current section
    std::int32_t IFORM = 0;   // velocity formula of the current section: 1 Manning, other Kutter
    float CAVG = 0.0f;        // mean runoff coefficient of the pipe's catchment (-)
    double TCON = 0.0;        // time of concentration at the lower end (min)
    double RINT = 0.0;        // rainfall intensity (mm/h)
    double Q1 = 0.0;          // design flow (m3/s)
    double QCAP = 0.0;        // capacity of the current section at the current velocity (m3/s)
    double AREQ = 0.0;        // required flow area (m2)
    double VACT = 0.0;        // velocity of the pipe (m/s)
    double SLOPE = 0.0;       // slope of the pipe (fraction)
    double SGRD = 0.0;        // ground slope along the pipe (fraction)
    std::int32_t IVLIM = 0;   // velocity-limit mark: 0 none, 1 held to the maximum, 2 raised to the minimum
    std::int32_t IREDO = 0;   // 1 once the second stage ordered a re-evaluation
    std::int32_t IPASS = 0;   // 0 first evaluation, 1 after a drop turned into slope, 2 after a slope from the required level
    double VFULL = 0.0;       // full-section velocity at the current slope (m/s)
    float DROP = 0.0f;        // drop at the start node (m)
    double ZCUP = 0.0;        // centre-line level at the junction (m)
};

}  // namespace talm
