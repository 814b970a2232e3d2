// The record layer's error report: a file could not be opened, read or
// written, ended too early, or held a field that is not a number. The run
// driver shows the text on the console and stops the run.
#pragma once

#include <stdexcept>
#include <string>

namespace talm {

class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace talm
