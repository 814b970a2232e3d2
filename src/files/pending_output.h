// The listing and the summary: record files written through a pending
// file (see pending_file.h), put in place under their names only when the
// run has ended, so that a stopped or failed run never leaves a cut file
// that looks complete, nor empties the files of an earlier run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "files/pending_file.h"
#include "records/text_file.h"

namespace talm {

class PendingOutput {
public:
    // Creates the empty temporary file beside `path`, written through a
    // buffer of `bufferBytes` (0: the stream's own). Throws RecordError
    // (Create).
    explicit PendingOutput(std::string path, std::size_t bufferBytes = 0);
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
    std::optional<PendingFile> file_;
    std::string temporary_;
    std::optional<TextWriter> writer_;
    bool closed_ = false;
    bool done_ = false;
};

}  // namespace talm
