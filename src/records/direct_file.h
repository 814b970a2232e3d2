// Unformatted direct-access files with a fixed record length: record n
// (from 1) occupies bytes (n - 1) * length to n * length - 1. Values are
// stored as in memory, little-endian: 32-bit integers and IEEE singles in 4
// bytes, doubles in 8 bytes, texts as their bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_error.h"

namespace talm {

// Builds the bytes of one record field by field.
class RecordPacker {
public:
    explicit RecordPacker(std::size_t length) : bytes_(length, 0) {}
    RecordPacker& i32(std::int32_t v);
    RecordPacker& f32(float v);
    RecordPacker& f64(double v);
    RecordPacker& chars(std::string_view text, std::size_t length);  // padded with blanks
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t position() const { return pos_; }

private:
    void raw(const std::uint8_t* p, std::size_t n);
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Takes the fields of one record apart in the order they were packed.
class RecordUnpacker {
public:
    explicit RecordUnpacker(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::int32_t i32();
    float f32();
    double f64();
    std::string chars(std::size_t length);

private:
    void raw(std::uint8_t* p, std::size_t n);
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// A direct-access work file. Its records are held in memory while it is
// open: the file is opened (or created) at once, so that a file that cannot
// be made is reported where it is opened, but its bytes are written only
// when it is closed and kept, including by the destructor at a stop. A file
// closed and deleted is never written. What stands on disk after a close or
// a stop is the same as if every record had been written at once; only an
// interrupted program leaves the file as it was when opened.
class DirectFile {
public:
    // Opens the file for reading and writing; an existing file is reused
    // (its records are read), else it is created. Throws RecordError on failure.
    DirectFile(std::string path, std::size_t recordLength);
    // Closes the file and keeps it with every record written.
    ~DirectFile();
    DirectFile(const DirectFile&) = delete;
    DirectFile& operator=(const DirectFile&) = delete;

    void write(int recordNumber, std::span<const std::uint8_t> bytes);
    // Record n, valid until the next write; throws RecordError when the file has no such record.
    std::span<const std::uint8_t> read(int recordNumber) const;

    // Closes the file and keeps it with every record written, or deletes it
    // when `keep` is false. Throws RecordError when the records cannot be written.
    void close(bool keep = true);
    const std::string& path() const { return path_; }
    std::size_t recordLength() const { return length_; }

private:
    void writeImage();
    std::string path_;
    std::size_t length_;
    std::fstream file_;
    bool open_ = false;
    std::vector<std::uint8_t> image_;  // the bytes of the file: record n at (n - 1) x length
};

}  // namespace talm
