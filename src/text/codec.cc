#include "text/codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace talm {

namespace {

constexpr const char* kCp949 = "CP949";  // glibc's name for code page 949 (unified Hangul code)
constexpr const char* kUtf8 = "UTF-8";
constexpr std::size_t kOutputReserve = 64;  // bytes of room added when the output is full

// One conversion direction of iconv, opened once per thread.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    enum class Stop { Done, Invalid, Incomplete };

    // Converts `in` from `at` on, appending to `out`, until the end or the
    // first byte that cannot be converted; `at` is left there.
    Stop convert(std::string_view in, std::size_t& at, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial shift state
        while (at < in.size()) {
            const std::size_t used = out.size();
            out.resize(used + (in.size() - at) * 2 + kOutputReserve);
            char* src = const_cast<char*>(in.data() + at);
            std::size_t srcLeft = in.size() - at;
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int error = errno;
            at = static_cast<std::size_t>(src - in.data());
            out.resize(static_cast<std::size_t>(dst - out.data()));
            if (r != static_cast<std::size_t>(-1)) return Stop::Done;
            if (error == E2BIG) continue;
            return error == EINVAL ? Stop::Incomplete : Stop::Invalid;
        }
        return Stop::Done;
    }

private:
    iconv_t cd_;
};

Converter& toCp949Converter() {
    thread_local Converter c(kCp949, kUtf8);
    return c;
}

Converter& fromCp949Converter() {
    thread_local Converter c(kUtf8, kCp949);
    return c;
}

// Offset of the first byte that is not well-formed UTF-8; npos if none.
std::size_t firstNonUtf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = utf8CharLength(s, at);
        if (n == 0) return at;
        at += n;
    }
    return std::string_view::npos;
}

}  // namespace

std::size_t utf8CharLength(std::string_view s, std::size_t at, char32_t* codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(at);
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (b0 < 0x80) {
        n = 1;
        cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1Fu;
        least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0Fu;
        least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char b = byte(at + i);
        if ((b & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (codePoint != nullptr) *codePoint = cp;
    return n;
}

bool isUtf8(std::string_view text) { return firstNonUtf8(text) == std::string_view::npos; }

bool hasNonAscii(std::string_view text) {
    // Eight bytes at a time, their high bits gathered over a block of 64
    // (a whole input file is looked at once), then the bytes left over.
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    constexpr std::size_t kWord = sizeof(std::uint64_t), kBlock = 8 * kWord;
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= kBlock; p += kBlock, left -= kBlock) {
        std::uint64_t high = 0;
        for (std::size_t i = 0; i < kBlock; i += kWord) {
            std::uint64_t word;
            std::memcpy(&word, p + i, kWord);
            high |= word;
        }
        if ((high & kHighBits) != 0) return true;
    }
    for (; left > 0; ++p, --left)
        if (static_cast<unsigned char>(*p) >= 0x80) return true;
    return false;
}

Cp949Text utf8ToCp949(std::string_view utf8) {
    Cp949Text result;
    if (!hasNonAscii(utf8)) {
        result.text = utf8;
        return result;
    }
    const std::size_t bad = firstNonUtf8(utf8);
    const std::string_view good = utf8.substr(0, bad);
    std::size_t at = 0;
    const Converter::Stop stop = toCp949Converter().convert(good, at, result.text);
    if (stop == Converter::Stop::Done && bad == std::string_view::npos) return result;
    result.ok = false;
    if (stop == Converter::Stop::Done) {
        result.failedAt = bad;
        result.wellFormed = false;
    } else {
        result.failedAt = at;
        utf8CharLength(utf8, at, &result.codePoint);
    }
    return result;
}

std::string toCp949(std::string_view utf8) {
    Cp949Text converted = utf8ToCp949(utf8);
    if (!converted.ok)
        throw std::invalid_argument("a text of the program that code page 949 cannot hold: " + std::string(utf8));
    return std::move(converted.text);
}

std::string cp949ToUtf8SameColumns(std::string_view cp949) {
    if (!hasNonAscii(cp949)) return std::string(cp949);
    std::string out;
    std::size_t at = 0;
    while (at < cp949.size()) {
        if (fromCp949Converter().convert(cp949, at, out) == Converter::Stop::Done) break;
        out += kReplacementCharacter;  // the byte at `at` begins no character
        ++at;
    }
    return out;
}

std::string nameAsUtf8(std::string_view name) {
    return isUtf8(name) ? std::string(name) : cp949ToUtf8SameColumns(name);
}

}  // namespace talm
