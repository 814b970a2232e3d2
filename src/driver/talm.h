// The run driver: start lines, banner, file-name prompt, the files of the
// run, the design header, the conversion and the cycle over parts.
#pragma once

#include <iosfwd>
#include <string>

#include "driver/run_options.h"

namespace talm {

// TALM: one whole run with the console on `in` and `out`; returns the exit
// status (kExit...).
int TALM(std::istream& in, std::ostream& out, const RunOptions& options);

// Length of the base name: positions 1..8 of the 12-character FNAME up to
// the first "." or blank.
int baseNameLength(const std::string& FNAME);

}  // namespace talm
