#include "export/cp949_text.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace talm {

namespace {

constexpr unsigned kAsciiEnd = 0x80;  // bytes below stand for themselves

// One conversion descriptor, closed when it goes.
class Converter {
public:
    Converter() : cd_(iconv_open("UTF-8", "CP949")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("code page 949 is not available for conversion");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the character at the front of `in`: true and `in` advanced
    // when it is a valid character, false otherwise.
    bool convertOne(std::string_view& in, std::string& out) {
        constexpr std::size_t kMaxCharBytes = 2;  // a code page 949 character is 1 or 2 bytes
        std::array<char, 8> buffer{};             // UTF-8 of one character: at most 4 bytes
        for (std::size_t length = 1; length <= kMaxCharBytes && length <= in.size(); ++length) {
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            char* from = const_cast<char*>(in.data());
            std::size_t fromLeft = length;
            char* to = buffer.data();
            std::size_t toLeft = buffer.size();
            if (iconv(cd_, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1) && fromLeft == 0) {
                out.append(buffer.data(), buffer.size() - toLeft);
                in.remove_prefix(length);
                return true;
            }
        }
        return false;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string cp949ToUtf8(std::string_view cp949) {
    std::string out;
    bool ascii = true;
    for (const char c : cp949) ascii = ascii && static_cast<unsigned char>(c) < kAsciiEnd;
    if (ascii) return std::string(cp949);
    Converter converter;
    while (!cp949.empty()) {
        if (static_cast<unsigned char>(cp949.front()) < kAsciiEnd) {
            out += cp949.front();
            cp949.remove_prefix(1);
        } else if (!converter.convertOne(cp949, out)) {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02X", static_cast<unsigned char>(cp949.front()));
            out += escaped.data();
            cp949.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace talm
