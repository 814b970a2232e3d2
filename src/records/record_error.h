// The record layer's error report: a file could not be opened, read or
// written, ended too early, or held a field that is not a number. The run
// driver shows the text on the console and stops the run.
#pragma once

#include <stdexcept>
#include <string>

namespace talm {

// What went wrong, so that the run can end with the fitting exit status.
enum class RecordFault {
    Data,    // the file was read, but a record is missing or a field is not a number
    Open,    // an existing file could not be opened for reading
    Create,  // a file could not be created
    Read,    // reading an open file failed
    Write,   // writing an open file failed
};

class RecordError : public std::runtime_error {
public:
    // `text`: the whole report as shown on the console. `file`, `line` (0:
    // none) and `detail` (the report without its file and line) say the same
    // for reports that name their place apart from the text.
    explicit RecordError(const std::string& text, RecordFault fault = RecordFault::Data, std::string file = {},
                         int line = 0, std::string detail = {})
        : std::runtime_error(text), fault_(fault), file_(std::move(file)), line_(line), detail_(std::move(detail)) {}
    RecordFault fault() const { return fault_; }
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& detail() const { return detail_; }

private:
    RecordFault fault_;
    std::string file_;
    int line_;
    std::string detail_;
};

}  // namespace talm
