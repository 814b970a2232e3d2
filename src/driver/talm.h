// The run driver: start lines, banner, file-name prompt, the files of the
// run, the design header, the conversion and the cycle over parts.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace talm {

struct RunOptions {
    // Where the message file is looked for, in order.
    std::vector<std::string> messageFileCandidates = {"MESSAGE"};
};

// Exit status of a run.
constexpr int kExitNormal = 0;
constexpr int kExitStopped = 1;  // any stop on an error

// TALM: one whole run with the console on `in` and `out`; returns the exit status.
int TALM(std::istream& in, std::ostream& out, const RunOptions& options);

// Length of the base name: positions 1..8 of the 12-character FNAME up to
// the first "." or blank.
int baseNameLength(const std::string& FNAME);

}  // namespace talm
