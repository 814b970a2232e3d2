// Formatted sequential files: the input file, the converted work file, the
// message file (reading) and the listing and summary (writing).
//
// Reading: the whole file is taken into memory as records; a record ends at
// CR LF or at a lone LF. A DOS end-of-file mark (code 26) at the start of a
// record ends the file when only marks and line ends follow it. Writing: every record ends with CR LF.
#pragma once

#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "records/fixed_io.h"
#include "records/record_error.h"

namespace talm {

class TextReader : public RecordSource {
public:
    // Opens an existing file; throws RecordError naming the file and the reason.
    static TextReader open(const std::string& path);
    // A reader over text held in memory (for tests and for data already read).
    static TextReader fromText(std::string name, std::string_view content);
    // The same over text handed over whole, without a copy.
    static TextReader adoptText(std::string name, std::string content);

    std::optional<std::string_view> nextRecord() override;
    int recordNumber() const override { return static_cast<int>(position_); }

    void rewind() { position_ = 0; }
    // Positions the file at the start of the record just read.
    void backspace() {
        if (position_ > 0) --position_;
    }
    const std::string& name() const { return name_; }
    std::size_t recordCount() const { return records_.size(); }

    // A formatted read that may end at the end of the file or at an
    // unreadable field; the caller decides what follows.
    ReadResult read(const Format& format, std::initializer_list<InItem> items,
                    NumberRules rules = NumberRules::Fixed) {
        return readFormatted(*this, format, items, rules);
    }
    // A formatted read with no place to continue: the end of the file or an
    // unreadable field throws RecordError.
    void readOrStop(const Format& format, std::initializer_list<InItem> items);

    // The record layer's report text for a failed read.
    std::string describe(const ReadResult& failure) const;
    // The same without the file and line: the columns and what is wrong.
    static std::string describePlace(const ReadResult& failure);

private:
    TextReader(std::string name, std::string content);
    // Where a record lies in the file's text.
    struct Span {
        std::size_t start = 0;
        std::size_t length = 0;
    };
    std::string name_;
    std::string content_;        // the file's bytes, held once
    std::vector<Span> records_;  // the records, in order, as places in content_
    std::size_t position_ = 0;
};

class TextWriter {
public:
    // Creates the file, replacing an existing one; throws RecordError on failure.
    explicit TextWriter(std::string path);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void write(const Format& format, std::initializer_list<OutItem> items);
    void write(const Format& format, std::span<const OutItem> items);
    void writeRecords(const FormattedOutput& output);
    // One record of bytes already laid out.
    void writeRecord(std::string_view record);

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
    std::ofstream out_;
    bool open_ = false;
    std::string buffer_;  // the records of one write
    RecordFilter filter_;
};

}  // namespace talm
