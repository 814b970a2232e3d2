// Formatted sequential files: a file read whole into records, and the
// listing and summary (and the work files a stop leaves) written record by
// record, every record ending with CR LF.
#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "records/fixed_io.h"
#include "records/record_error.h"
#include "records/record_reader.h"

namespace talm {

// Reads an existing file whole into records; throws RecordError naming the
// file and the reason.
TextReader readTextFile(const std::string& path);

class TextWriter {
public:
    // Creates the file, replacing an existing one; throws RecordError on
    // failure. With `bufferBytes`, the file's buffer has that size (a long
    // file then goes out in few writes, and a failed write is found when the
    // buffer fills); with 0 the stream's own.
    explicit TextWriter(std::string path, std::size_t bufferBytes = 0);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void write(const Format& format, std::initializer_list<OutItem> items);
    void write(const Format& format, std::span<const OutItem> items);
    void writeRecords(const FormattedOutput& output);
    // One record of bytes already laid out.
    void writeRecord(std::string_view record);
    // One record laid out by a format ahead of the write, with its CR LF:
    // written as the write of that format would write it.
    void writeLaidOut(std::string_view recordWithEnd);

    // Turns each record into the bytes that are written (the same text in
    // another encoding, say); returning false leaves the record out.
    using RecordFilter = std::function<bool(std::string& record)>;
    void setRecordFilter(RecordFilter filter) { filter_ = std::move(filter); }

    // Closes the file; keeps it, or deletes it when `keep` is false.
    void close(bool keep = true);
    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(RecordFault fault, const char* what) const;
    std::string path_;
    std::unique_ptr<char[]> streamBuffer_;  // the file's buffer when its size is given
    std::ofstream out_;
    bool open_ = false;
    std::string buffer_;  // the records of one write
    RecordFilter filter_;
};

}  // namespace talm
