// Names and writing of the per-part files of the exports.
#pragma once

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "results/results_model.h"

namespace talm {

// The part mark as it stands in a file name: a letter or digit as it is,
// any other byte as "%" and two hex digits.
std::string markInName(char mark);

// Gives each part of a run its name "<stem>_<mark>"; a mark that an earlier
// part already used (letters compared without case, as on case-blind
// disks) gets "-" and the part's number behind it.
class PartFileNames {
public:
    explicit PartFileNames(std::string stem) : stem_(std::move(stem)) {}
    std::string next(const PartResult& part);

private:
    std::string stem_;
    std::set<std::string> used_;  // names given, without case
};

// Writes `text` to `path` through a temporary file beside it, renamed when
// complete, so that no half-written file stands under the name. Throws
// std::runtime_error with the reason (the temporary file removed).
void writeWholeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace talm
