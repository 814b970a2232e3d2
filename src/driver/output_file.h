// The listing and the summary are written under a temporary name in their
// own folder and put in place under their name only when the run has ended,
// so that a stopped or failed run never leaves a cut file that looks
// complete, nor empties the files of an earlier run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "driver/interrupt_cleanup.h"
#include "records/text_file.h"

namespace talm {

class PendingOutput {
public:
    // Creates an empty file "<path>.XXXXXX" beside `path`, with the
    // permissions a new file gets. Throws RecordError (Create).
    explicit PendingOutput(std::string path);
    // Removes the temporary file unless it was put in place.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    TextWriter& writer() { return *writer_; }
    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporary_; }

    // Closes the file: what is still buffered is written (a failure removes
    // the temporary file and throws RecordError, Write).
    void close();
    // Closes the file and renames it over `path` (a failure removes the
    // temporary file and throws RecordError, Create).
    void commit();
    // Closes and removes the temporary file; `path` stays as it was.
    void discard();

private:
    std::string path_;
    std::string temporary_;
    std::optional<TextWriter> writer_;
    std::unique_ptr<RemoveOnInterrupt> guard_;
    bool closed_ = false;
    bool done_ = false;
};

// True when `a` and `b` name one file: the same path once made absolute and
// normal, or (both existing) the same device and inode.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace talm
