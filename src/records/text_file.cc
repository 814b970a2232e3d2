#include "records/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace talm {

namespace {
constexpr std::string_view kRecordEnd = "\r\n";  // every written record ends with CR LF
}  // namespace

TextReader readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::string reason = std::strerror(errno);
        throw RecordError("Cannot open file " + path + ": " + reason, RecordFault::Open, path, 0, reason);
    }
    std::string content;
    try {
        // Taken straight from the file's buffer: a regular file of known size
        // in one piece, anything else (and whatever a file grew by) in blocks.
        constexpr std::size_t kBlock = std::size_t{1} << 16;  // bytes per read
        std::error_code sizeUnknown;
        const auto size = std::filesystem::is_regular_file(path, sizeUnknown)
                              ? std::filesystem::file_size(path, sizeUnknown)
                              : std::uintmax_t{0};
        std::size_t want = !sizeUnknown && size > 0 ? static_cast<std::size_t>(size) : kBlock;
        content.reserve(want + kBlock);  // the end of the file is found without moving what was read
        while (true) {
            const std::size_t held = content.size();
            content.resize(held + want);
            const std::streamsize got = in.rdbuf()->sgetn(content.data() + held, static_cast<std::streamsize>(want));
            content.resize(held + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
            if (got <= 0) break;
            want = kBlock;
        }
    } catch (const std::ios_base::failure&) {
        // A name that opens but cannot be read, such as a directory.
        const std::string reason = std::strerror(errno);
        throw RecordError("Cannot read file " + path + ": " + reason, RecordFault::Open, path, 0, reason);
    }
    if (in.bad()) {
        const std::string reason = std::strerror(errno);
        throw RecordError("Cannot read file " + path + ": " + reason, RecordFault::Read, path, 0, reason);
    }
    return TextReader::adoptText(path, std::move(content));
}

TextWriter::TextWriter(std::string path, std::size_t bufferBytes) : path_(std::move(path)) {
    if (bufferBytes > 0) {
        streamBuffer_ = std::make_unique<char[]>(bufferBytes);
        out_.rdbuf()->pubsetbuf(streamBuffer_.get(), static_cast<std::streamsize>(bufferBytes));
    }
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_) fail(RecordFault::Create, "Cannot create file ");
    open_ = true;
}

TextWriter::~TextWriter() {
    if (open_) out_.close();
}

void TextWriter::writeRecords(const FormattedOutput& output) {
    for (std::size_t i = 0; i < output.records.size(); ++i) {
        if (filter_) {
            std::string record = output.records[i];
            if (!filter_(record)) continue;
            out_ << record;
        } else {
            out_ << output.records[i];
        }
        if (!(output.leftOpen && i + 1 == output.records.size())) out_ << kRecordEnd;
    }
    if (!out_) fail(RecordFault::Write, "Cannot write file ");
}

void TextWriter::writeRecord(std::string_view record) {
    // The record and its end go to the file in one write.
    buffer_.assign(record);
    buffer_.append(kRecordEnd);
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (!out_) throw RecordError("Cannot write file " + path_ + ": " + std::strerror(errno));
}

void TextWriter::writeLaidOut(std::string_view recordWithEnd) {
    if (filter_) {
        std::string record(recordWithEnd.substr(0, recordWithEnd.size() - kRecordEnd.size()));
        if (filter_(record)) out_ << record << kRecordEnd;
    } else {
        out_.write(recordWithEnd.data(), static_cast<std::streamsize>(recordWithEnd.size()));
    }
    if (!out_) fail(RecordFault::Write, "Cannot write file ");
}

void TextWriter::write(const Format& format, std::initializer_list<OutItem> items) {
    write(format, std::span<const OutItem>(items.begin(), items.size()));
}

void TextWriter::write(const Format& format, std::span<const OutItem> items) {
    // Filtered records are handed on one by one.
    if (filter_) return writeRecords(writeFormatted(format, items));
    // The whole write is formatted into one reused buffer and handed on at once.
    buffer_.clear();
    appendFormatted(format, items, buffer_, kRecordEnd);
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (!out_) fail(RecordFault::Write, "Cannot write file ");
}

void TextWriter::close(bool keep) {
    if (!open_) return;
    out_.close();
    open_ = false;
    if (!keep) std::remove(path_.c_str());
    else if (!out_) fail(RecordFault::Write, "Cannot write file ");
}

void TextWriter::fail(RecordFault fault, const char* what) const {
    const std::string reason = std::strerror(errno);
    throw RecordError(what + path_ + ": " + reason, fault, path_, 0, reason);
}

}  // namespace talm
