#include "records/record_reader.h"

#include <cstdio>
#include <cstring>

namespace talm {

namespace {
constexpr char kDosEndOfFile = 26;

// A field's text as it can be shown in a report: control characters (a NUL
// among them) as \xNN, so that nothing of the report is lost or hidden.
std::string visible(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}
}

TextReader::TextReader(std::string name, std::string content) : name_(std::move(name)) {
    auto read = std::make_shared<Text>();
    read->content = std::move(content);
    std::vector<Span>& records = read->records;
    // A DOS end-of-file mark ends the file only where nothing but marks and
    // line ends follow it; elsewhere the line is data like any other. One
    // scan finds where that tail begins.
    const std::string_view text(read->content);
    const std::size_t lastData = text.find_last_not_of("\x1a\r\n");
    const std::size_t size = text.size();
    // The first `c` at or after `from` and before `to`, else `to`.
    const auto find = [&](char c, std::size_t from, std::size_t to) {
        const void* at = from < to ? std::memchr(text.data() + from, c, to - from) : nullptr;
        return at == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    };
    // The next line feed and the next CR at or after the record's start are
    // kept from record to record and looked for again only once passed: each
    // byte is scanned once for each of the two.
    std::size_t lineFeed = find('\n', 0, size);
    std::size_t carriageReturn = find('\r', 0, size);
    std::size_t start = 0;
    while (start < size) {
        if (text[start] == kDosEndOfFile && (lastData == std::string_view::npos || start > lastData)) break;
        if (lineFeed < start) lineFeed = find('\n', start, size);
        if (carriageReturn < start) carriageReturn = find('\r', start, size);
        // A record ends at LF, at CR LF (CRs right before the LF belong to
        // the line end), or at a lone CR.
        const std::size_t end = std::min(lineFeed, carriageReturn);
        records.push_back(Span{start, end - start});
        if (end == size) break;
        std::size_t next = end;
        if (text[end] == '\r') {
            std::size_t afterCRs = end;
            while (afterCRs < size && text[afterCRs] == '\r') ++afterCRs;
            next = afterCRs == lineFeed && lineFeed < size ? lineFeed : end;
        }
        start = next + 1;
    }
    text_ = std::move(read);
}

TextReader TextReader::fromText(std::string name, std::string_view content) {
    return TextReader(std::move(name), std::string(content));
}

TextReader TextReader::adoptText(std::string name, std::string content) {
    return TextReader(std::move(name), std::move(content));
}

std::optional<std::string_view> TextReader::nextRecord() {
    if (position_ >= text_->records.size()) return std::nullopt;
    const Span record = text_->records[position_++];
    return std::string_view(text_->content).substr(record.start, record.length);
}

TextReader TextReader::readerAt(std::size_t index) const {
    TextReader reader(*this);
    reader.position_ = index;
    return reader;
}

std::string_view TextReader::recordAt(std::size_t index) const {
    if (index >= text_->records.size()) return {};
    const Span record = text_->records[index];
    return std::string_view(text_->content).substr(record.start, record.length);
}

std::string TextReader::describe(const ReadResult& failure) const {
    if (failure.status == ReadStatus::EndOfFile) return "File " + name_ + ": " + describePlace(failure);
    return "File " + name_ + ", line " + std::to_string(failure.line) + ", " + describePlace(failure);
}

std::string TextReader::describePlace(const ReadResult& failure) {
    if (failure.status == ReadStatus::EndOfFile) {
        return "end of file reached after line " + std::to_string(failure.line) + "; more lines were expected";
    }
    return "columns " + std::to_string(failure.firstColumn) + "-" + std::to_string(failure.lastColumn) + ": \"" +
           visible(failure.field) + "\" cannot be read as a number";
}

void TextReader::readOrStop(const Format& format, std::initializer_list<InItem> items) {
    ReadResult r = readFormatted(*this, format, items);
    if (!r) throw RecordError(describe(r), RecordFault::Data, name_, r.line, describePlace(r));
}

}  // namespace talm
