// Text in UTF-8 and in code page 949 (Korean): conversion both ways, for
// input files written in UTF-8 and for listings and consoles that ask for it.
//
// The files of record are code page 949, where a Hangul syllable takes two
// bytes and two columns. In UTF-8 the same syllable takes three bytes and
// still two columns, so a record converted as a whole keeps its layout on
// screen.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace talm {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isUtf8(std::string_view text);

// True when `text` holds a byte outside ASCII.
bool hasNonAscii(std::string_view text);

// UTF-8 -> code page 949. On failure `failedAt` is the byte offset of the
// first character that could not be converted, `codePoint` that character
// (when the text is well-formed there) and `text` what was converted before it.
struct Cp949Text {
    std::string text;
    bool ok = true;
    std::size_t failedAt = 0;
    bool wellFormed = true;   // false: the bytes at failedAt are not UTF-8
    char32_t codePoint = 0;   // the character that code page 949 cannot hold
};
Cp949Text utf8ToCp949(std::string_view utf8);

// Code page 949 -> UTF-8. A byte that begins no code page 949 character (a
// double-byte character cut in two, say) becomes U+FFFD, one column wide
// like the byte it stands for.
std::string cp949ToUtf8SameColumns(std::string_view cp949);

// A stream buffer that passes code page 949 text on to `target` as UTF-8.
// A lead byte at the end of a write waits for its trail byte; sync passes
// on everything complete.
class Utf8OutputBuffer : public std::streambuf {
public:
    explicit Utf8OutputBuffer(std::streambuf& target) : target_(target) {}
    ~Utf8OutputBuffer() override;
    Utf8OutputBuffer(const Utf8OutputBuffer&) = delete;
    Utf8OutputBuffer& operator=(const Utf8OutputBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    // Converts and passes on the complete characters; false when the target fails.
    bool pass(bool final);
    std::streambuf& target_;
    std::string pending_;  // code page 949 bytes not yet passed on
};

}  // namespace talm
