// Greatest flow of a circular pipe flowing part full, printed in the
// actual-velocity listing beside the full-section flow.
#pragma once

#include <cstdint>

namespace talm {

// Depth of greatest flow of a circular pipe, as a fraction of its diameter,
// for Manning's (IFCIR = 1) and for Kutter's formula.
constexpr double kMaxFlowDepthManning = 0.93816;
constexpr double kMaxFlowDepthKutter = 0.93737;

// QMAX (m3/s) of a circular pipe of inner diameter D (m) at slope SLOPE (-)
// and roughness ROUGH (-): the wetted area at the depth of greatest flow
// times the velocity there, the hydraulic radius held in single precision.
double circularMaxFlow(float D, double SLOPE, float ROUGH, std::int32_t IFCIR);

}  // namespace talm
