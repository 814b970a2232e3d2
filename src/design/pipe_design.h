// The two-stage design of one pipe, as an explicit state machine over the
// named steps of the sizing stage, the velocity limits and the elevations.
//
// First stage (sizing): ground slope -> given velocity or velocity from the
// slope -> flow re-evaluation (capacity test, velocity search, enlargement,
// excess drop) -> re-evaluation loop. Second stage: actual velocity and
// velocity limits, then crown levels, cover and drops; the second stage
// may send the pipe back to the flow re-evaluation or the re-evaluation loop.
#pragma once

#include <cmath>
#include <cstdint>

#include "design/design_state.h"
#include "design/design_trace.h"
#include "header/design_params.h"
#include "hydraulics/section_hydraulics.h"
#include "network/pipe_table.h"
#include "network/work_records.h"

namespace talm {

constexpr double kSecondsPerMinute = 60.0;   // flow time (min) = length / (60 v)
constexpr double kRationalDivisor = 360.0;   // Q = C I A / 360 with A in ha, I in mm/h, Q in m3/s
constexpr double kVelocityMargin = static_cast<double>(1.0e-4f);     // VMARG: relative, a limit is met just inside
constexpr double kMinimumSlope = static_cast<double>(1.0e-6f);       // slope used when the ground does not fall
constexpr double kVelocitySearchTolerance = static_cast<double>(1.0e-5f);  // m/s, width of the search interval
constexpr double kExcessDropLimit = static_cast<double>(0.2f);       // m, fall below the ground line before enlarging
constexpr double kDryAngleTolerance = static_cast<double>(1.0e-6f);  // m2, on the part-full flow area
constexpr int kActualVelocityPasses = 9;       // fixed passes of the actual-velocity iteration
constexpr int kMaxVelocityTrials = 200;        // bound of the velocity search
constexpr int kMaxDryAngleHalvings = 200;      // bound of the dry-angle bisection
constexpr int kMaxDesignSteps = 10000;         // bound of the steps of one pipe's design
constexpr double kLimitPrecision = 1.0e-6;     // relative: a velocity this close above the maximum stands at it
constexpr double kSteepestSlope = 1.0;         // fraction: raising the part-full velocity to VMIN stops here (a
                                               // pipe falling more than its length is no sewer)

struct PipeDesignContext {
    const DesignParams& params;
    const SizeTable& sizes;
    PipeTable& pipes;
    DesignState& state;
    ControlRecord& control;  // the pipe's control values; HCTL is changed in place
    const FullSectionTerms& fullSections;  // the Manning terms of the sizes' full sections
    DesignTrace* trace = nullptr;  // receives the decisions; none recorded when null
};

// Designs pipe state.IPIPE from the starting size state.ISZ, its inlet time
// TIN and CAVG already fixed. On return the pipe is finished: CRST, CRFN,
// TFLOW and ISIZE are set in the pipe table, and VACT, Q1, VFULL, SLOPE,
// RINT, IVLIM and DROP in the state. Throws PartError (error procedure) or
// RunStop (no size large enough).
void designPipe(PipeDesignContext& context);

// The rational formula: design flow (m3/s) of runoff coefficient CAVG,
// intensity RINT (mm/h) and catchment SAREA (ha).
inline double rationalFlow(float CAVG, double RINT, float SAREA) {
    return static_cast<double>(CAVG) * RINT * static_cast<double>(SAREA) / kRationalDivisor;
}

// The flow evaluation at velocity v: TFLOW, TCON, RINT and Q1, and QCAP
// when `withCapacity`.
void evaluateFlow(PipeDesignContext& context, double v, bool withCapacity = true);

// Guards of the values the design divides by, takes roots of or lists:
// a value that is not a finite positive number abandons the part (PartError
// naming the value and the pipe). The flow Q1 may be 0 for a pipe without
// runoff area; a finished pipe's levels, flow time and drop must be finite.
// The guards are checked at every flow evaluation: the passing case inline,
// the failing one (the message) out of line.
[[noreturn]] void noDesignValue(const PipeDesignContext& context, const char* what, double value, const char* unit);
void checkFlow(const PipeDesignContext& context);
inline void requirePositive(const PipeDesignContext& context, const char* what, double value, const char* unit) {
    if (!(std::isfinite(value) && value > 0.0)) [[unlikely]]
        noDesignValue(context, what, value, unit);
}
inline void requireFlow(const PipeDesignContext& context) {
    const double Q1 = context.state.Q1;
    if (!(std::isfinite(Q1) && Q1 > 0.0)) [[unlikely]]
        checkFlow(context);  // 0 may stand for a pipe without runoff area
}
void requireFinishedValues(const PipeDesignContext& context);

}  // namespace talm
