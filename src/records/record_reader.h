// Records of text held in memory: the input file once read, the converted
// input, the message file. A record ends at CR LF, at a lone LF or at a lone
// CR; a DOS end-of-file mark (code 26) at the start of a record ends the
// text when only marks and line ends follow it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/fixed_io.h"
#include "records/record_error.h"

namespace talm {

class TextReader : public RecordSource {
public:
    // A reader over text held in memory.
    static TextReader fromText(std::string name, std::string_view content);
    // The same over text handed over whole, without a copy.
    static TextReader adoptText(std::string name, std::string content);

    std::optional<std::string_view> nextRecord() override;
    int recordNumber() const override { return static_cast<int>(position_); }

    // Another reader of the same records (shared, not copied), at the start
    // of record `index` (0 for the first): the record number it reports
    // after reading one is index + 1, as this reader's would be. Readers of
    // one text may read side by side on separate threads.
    TextReader readerAt(std::size_t index) const;
    // Record `index` (from 0) without reading it; empty past the last.
    std::string_view recordAt(std::size_t index) const;

    void rewind() { position_ = 0; }
    // Positions the file at the start of the record just read.
    void backspace() {
        if (position_ > 0) --position_;
    }
    const std::string& name() const { return name_; }
    // The text the records are read from.
    const std::string& text() const { return text_->content; }
    std::size_t recordCount() const { return text_->records.size(); }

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
    struct Text {
        std::string content;        // the file's bytes, held once
        std::vector<Span> records;  // the records, in order, as places in the content
    };
    std::string name_;
    std::shared_ptr<const Text> text_;  // never changed once read
    std::size_t position_ = 0;
};

}  // namespace talm
