#include "records/direct_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace talm {

void detail::fieldBeyondRecord() { throw std::logic_error("record field beyond the record length"); }

DirectFile::DirectFile(std::string path, std::size_t recordLength) : path_(std::move(path)), length_(recordLength) {
    file_.open(path_, std::ios::in | std::ios::out | std::ios::binary);
    if (!file_) {
        // Not there yet: create it.
        file_.clear();
        file_.open(path_, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    }
    if (!file_) {
        const std::string reason = std::strerror(errno);
        throw RecordError("Cannot open work file " + path_ + ": " + reason, RecordFault::Create, path_, 0, reason);
    }
    open_ = true;
    // A reused file keeps what stands in it beyond the records written now.
    file_.seekg(0, std::ios::end);
    const std::streamoff size = file_.tellg();
    if (size > 0) {
        image_.resize(static_cast<std::size_t>(size));
        file_.seekg(0);
        file_.read(reinterpret_cast<char*>(image_.data()), static_cast<std::streamsize>(size));
        if (!file_) {
            const std::string reason = std::strerror(errno);
            throw RecordError("Cannot read work file " + path_ + ": " + reason, RecordFault::Read, path_, 0, reason);
        }
    }
    file_.clear();
}

DirectFile::~DirectFile() {
    if (!open_) return;
    try {
        close(true);
    } catch (const RecordError& e) {
        // A destructor cannot report further: say so where it is seen.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void DirectFile::write(int recordNumber, std::span<const std::uint8_t> bytes) {
    if (recordNumber < 1 || bytes.size() != length_) throw std::logic_error("bad direct-access write");
    const std::size_t start = static_cast<std::size_t>(recordNumber - 1) * length_;
    if (image_.size() < start + length_) image_.resize(start + length_, 0);  // records skipped read as zeros
    std::memcpy(image_.data() + start, bytes.data(), length_);
}

std::span<const std::uint8_t> DirectFile::read(int recordNumber) const {
    if (recordNumber < 1) throw std::logic_error("bad direct-access read");
    const std::size_t start = static_cast<std::size_t>(recordNumber - 1) * length_;
    if (image_.size() < start + length_)
        throw RecordError("Work file " + path_ + " has no record " + std::to_string(recordNumber), RecordFault::Read,
                          path_, 0, "no record " + std::to_string(recordNumber));
    return std::span<const std::uint8_t>(image_.data() + start, length_);
}

void DirectFile::writeImage() {
    file_.clear();
    file_.seekp(0);
    file_.write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    file_.flush();
    if (!file_) {
        const std::string reason = std::strerror(errno);
        throw RecordError("Cannot write work file " + path_ + ": " + reason, RecordFault::Write, path_, 0, reason);
    }
}

void DirectFile::close(bool keep) {
    if (!open_) return;
    open_ = false;
    if (!keep) {
        file_.close();
        std::remove(path_.c_str());
        return;
    }
    try {
        writeImage();
    } catch (const RecordError&) {
        file_.close();
        throw;
    }
    file_.close();
}

}  // namespace talm
