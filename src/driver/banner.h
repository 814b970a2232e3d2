// Start lines and title banner of the console.
#pragma once

#include "records/console.h"

namespace talm {

// The program's version, from the project's version number.
inline constexpr const char* kTalmVersion = TALM_VERSION;

// START: the four start lines.
void START(Console& console);

// HEADER: the logo block and the title banner.
void HEADER(Console& console);

}  // namespace talm
