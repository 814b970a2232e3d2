#include "export/file_output.h"

#include <cctype>
#include <fstream>
#include <system_error>

namespace talm {

namespace {

constexpr const char* kPendingSuffix = ".tmp";  // a file being written

std::string folded(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string markInName(char mark) {
    const auto byte = static_cast<unsigned char>(mark);
    constexpr unsigned char kAsciiEnd = 0x80;
    if (byte < kAsciiEnd && std::isalnum(byte) != 0) return std::string(1, mark);
    constexpr const char* kHex = "0123456789ABCDEF";
    constexpr unsigned kHexBase = 16;
    return std::string{'%', kHex[byte / kHexBase], kHex[byte % kHexBase]};
}

std::string PartFileNames::next(const PartResult& part) {
    std::string name = stem_ + "_" + markInName(part.mark);
    if (!used_.insert(folded(name)).second) {
        name += "-" + std::to_string(part.number);
        used_.insert(folded(name));
    }
    return name;
}

void writeWholeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path pending = path;
    pending += kPendingSuffix;
    {
        std::ofstream out(pending, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("the file cannot be created");
        out << text;
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(pending, ignored);
            throw std::runtime_error("writing failed (is the disk full?)");
        }
    }
    std::error_code ec;
    std::filesystem::rename(pending, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(pending, ignored);
        throw std::runtime_error(ec.message());
    }
}

}  // namespace talm
