// The two ways an error leaves a stage of the run.
//
// RunStop: the run stops at once, without the continue prompt. The console
// records the stage shows first (bell line, message lines) travel with it,
// then the explanation of the message file when a number is given.
//
// PartError: the error procedure. The driver shows the bell line, the
// program's message line and the explanation, and while another part follows
// it offers to go on with it.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/console.h"

namespace talm {

class RunStop : public std::runtime_error {
public:
    // `records`: console records as written (first character = carriage control).
    // `message`: message number for the message file, 0 for none.
    // `unexplained`: records shown only when the explanation cannot be shown
    // (no message file, or no such message in it).
    RunStop(std::vector<std::string> records, int message, std::vector<std::string> unexplained = {})
        : std::runtime_error(records.empty() ? "run stopped" : records.back()),
          records_(std::move(records)),
          message_(message),
          unexplained_(std::move(unexplained)) {}
    const std::vector<std::string>& records() const { return records_; }
    int message() const { return message_; }
    const std::vector<std::string>& unexplained() const { return unexplained_; }

    // The record at fault in the file the stage was reading: a line of the
    // input file for the header and the conversion, a record of the converted
    // file for the part reading; 0 when no one record is at fault.
    RunStop& at(int record) {
        record_ = record;
        return *this;
    }
    int record() const { return record_; }

private:
    std::vector<std::string> records_;
    int message_;
    std::vector<std::string> unexplained_;
    int record_ = 0;
};

// An immediate stop shown as a bell line and then each of `lines` as a
// list-directed line.
inline RunStop bellStop(std::initializer_list<std::string_view> lines, int message) {
    std::vector<std::string> records = Console::listRecords({std::string_view(&kBell, 1)});
    for (std::string_view line : lines)
        for (std::string& r : Console::listRecords({line})) records.push_back(std::move(r));
    return RunStop(std::move(records), message);
}

class PartError : public std::runtime_error {
public:
    // `line`: the program's one-line message, written as a list-directed line.
    // `message`: message number for the message file, 0 for none.
    // `more`: further list-directed lines right behind it (what to change).
    PartError(std::string line, int message, std::vector<std::string> more = {})
        : std::runtime_error(line), line_(std::move(line)), message_(message), more_(std::move(more)) {}
    const std::string& line() const { return line_; }
    int message() const { return message_; }
    const std::vector<std::string>& more() const { return more_; }

private:
    std::string line_;
    int message_;
    std::vector<std::string> more_;
};

}  // namespace talm
