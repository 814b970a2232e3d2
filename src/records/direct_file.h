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

class DirectFile {
public:
    // Opens the file for reading and writing; an existing file is reused,
    // else it is created. Throws RecordError on failure.
    DirectFile(std::string path, std::size_t recordLength);
    ~DirectFile();
    DirectFile(const DirectFile&) = delete;
    DirectFile& operator=(const DirectFile&) = delete;

    void write(int recordNumber, std::span<const std::uint8_t> bytes);
    // Reads record n; throws RecordError when the file has no such record.
    std::vector<std::uint8_t> read(int recordNumber);

    void close(bool keep = true);
    const std::string& path() const { return path_; }
    std::size_t recordLength() const { return length_; }

private:
    std::string path_;
    std::size_t length_;
    std::fstream file_;
    bool open_ = false;
};

}  // namespace talm
