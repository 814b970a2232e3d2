// The text codec (code page 949 and UTF-8) and numbers as text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "text/codec.h"
#include "text/number_text.h"

namespace talm {
namespace {

// Catches a bad byte dropped (data lost), written as an escape that takes
// more columns than the byte, or one that swallows the character after it.
// Expected bytes: the code page 949 and UTF-8 encodings of each syllable as
// Python's codecs give them (가 b0a1 / eab080, 한 c7d1 / ed959c, 글 b1db /
// eab880); U+FFFD is ef bf bd.
TEST(TextCodec, BadByteBecomesOneReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        const char* what;
        std::string_view cp949;
        std::string utf8;
    } cases[] = {
        {"ASCII passes unchanged", "MAIN-RD 12", "MAIN-RD 12"},
        {"a syllable", "\xB0\xA1" "1", "\xEA\xB0\x80" "1"},
        {"a byte that begins no character", "A\xFF" "B", "A" + r + "B"},
        {"a byte below the lead bytes", "\x80" "B", r + "B"},
        {"a character cut by a blank", "\xB0 A", r + " A"},
        {"a character cut by the end", "AB\xB0", "AB" + r},
        {"a bad byte between two syllables", "\xC7\xD1\xFF\xB1\xDB", "\xED\x95\x9C" + r + "\xEA\xB8\x80"},
        {"two bad bytes, one each", "\xFF\xFF", r + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cp949ToUtf8SameColumns(c.cp949), c.utf8);
    }
}

// Catches a byte of 0x80 or above missed where the scan goes in words and
// blocks (a Hangul file then read as UTF-8 or left unconverted): one such
// byte at every place of texts around the block size, and none at all.
TEST(TextCodec, NonAsciiFoundAnywhere) {
    for (std::size_t length = 0; length <= 140; ++length) {
        std::string text(length, 'A');
        EXPECT_FALSE(hasNonAscii(text)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char high : {'\x80', '\xB0', '\xFF'}) {
                text[at] = high;
                EXPECT_TRUE(hasNonAscii(text)) << length << " at " << at;
                text[at] = '\x7F';
                EXPECT_FALSE(hasNonAscii(text)) << length << " at " << at;
                text[at] = 'A';
            }
        }
    }
}

// Catches a name given in UTF-8 read again as code page 949 (mojibake in
// the exports), and a name typed in code page 949 passed on as broken UTF-8.
TEST(TextCodec, NameGivenByTheUserAsUtf8) {
    EXPECT_EQ(nameAsUtf8("data/\xEA\xB0\x80.DAT"), "data/\xEA\xB0\x80.DAT");
    EXPECT_EQ(nameAsUtf8("data/\xB0\xA1.DAT"), "data/\xEA\xB0\x80.DAT");
    EXPECT_EQ(nameAsUtf8("NETWORK.DAT"), "NETWORK.DAT");
}

// Catches UTF-8 input converted past a character code page 949 cannot hold,
// or its place reported wrong (the input reader names the column).
TEST(TextCodec, Utf8ToCp949StopsAtTheFirstCharacterItCannotHold) {
    const Cp949Text fine = utf8ToCp949("\xEC\x9A\xB0\xEC\x88\x98 1");  // 우수 1
    EXPECT_TRUE(fine.ok);
    EXPECT_EQ(fine.text, "\xBF\xEC\xBC\xF6 1");

    const Cp949Text emoji = utf8ToCp949("AB\xF0\x9F\x98\x80" "C");  // U+1F600
    EXPECT_FALSE(emoji.ok);
    EXPECT_EQ(emoji.failedAt, 2u);
    EXPECT_TRUE(emoji.wellFormed);
    EXPECT_EQ(emoji.codePoint, U'\U0001F600');
    EXPECT_EQ(emoji.text, "AB");

    const Cp949Text broken = utf8ToCp949("AB\xFF" "C");
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.failedAt, 2u);
    EXPECT_FALSE(broken.wellFormed);
}

// Catches a syllable of the program's headings turned into other bytes
// (the listing's headings would be garbled), ASCII changed, or a character
// code page 949 lacks passed on silently. Expected bytes from Python:
// s.encode('cp949').hex().
TEST(TextCodec, ProgramTextsInCodePage949) {
    EXPECT_EQ(toCp949("가간강격경계고과관규균기낙누단달대도량로류리만면명반발별부산생속수시실연외용우울유입장저적점"
                      "정종지집차최출토통평표피하합획"),
              "\xb0\xa1\xb0\xa3\xb0\xad\xb0\xdd\xb0\xe6\xb0\xe8\xb0\xed\xb0\xfa\xb0\xfc\xb1\xd4\xb1\xd5\xb1\xe2"
              "\xb3\xab\xb4\xa9\xb4\xdc\xb4\xde\xb4\xeb\xb5\xb5\xb7\xae\xb7\xce\xb7\xf9\xb8\xae\xb8\xb8\xb8\xe9"
              "\xb8\xed\xb9\xdd\xb9\xdf\xba\xb0\xba\xce\xbb\xea\xbb\xfd\xbc\xd3\xbc\xf6\xbd\xc3\xbd\xc7\xbf\xac"
              "\xbf\xdc\xbf\xeb\xbf\xec\xbf\xef\xc0\xaf\xc0\xd4\xc0\xe5\xc0\xfa\xc0\xfb\xc1\xa1\xc1\xa4\xc1\xbe"
              "\xc1\xf6\xc1\xfd\xc2\xf7\xc3\xd6\xc3\xe2\xc5\xe4\xc5\xeb\xc6\xf2\xc7\xa5\xc7\xc7\xc7\xcf\xc7\xd5"
              "\xc8\xb9");
    EXPECT_EQ(toCp949("우  수  수  리  계  산  PROGRAM"),
              "\xbf\xec  \xbc\xf6  \xbc\xf6  \xb8\xae  \xb0\xe8  \xbb\xea  PROGRAM");
    EXPECT_THROW(toCp949("\xF0\x9F\x98\x80"), std::invalid_argument);  // U+1F600
    EXPECT_THROW(toCp949("A\xFF"), std::invalid_argument);             // not UTF-8
}

// Catches "-0.00" for a value that rounds to zero, a tie not rounded to
// even, a rounding of the decimal text rather than of the exact binary
// value, and zeros left behind the last significant decimal.
TEST(NumberText, FixedDecimalsAsTheListingRounds) {
    const struct {
        double value;
        int decimals;
        const char* fixed;
        const char* trimmed;
    } cases[] = {
        {-0.001, 2, "0.00", "0"},
        {-0.0, 0, "0", "0"},
        {0.125, 2, "0.12", "0.12"},   // exactly a tie: to the even digit
        {0.375, 2, "0.38", "0.38"},
        {2.675, 2, "2.67", "2.67"},   // the double lies below 2.675
        {19.5, 3, "19.500", "19.5"},
        {-1.5, 1, "-1.5", "-1.5"},
        {3.0, 2, "3.00", "3"},
        {1e20, 1, "100000000000000000000.0", "100000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixed);
        EXPECT_EQ(decimalText(c.value, c.decimals), c.fixed);
        EXPECT_EQ(decimalTextTrimmed(c.value, c.decimals), c.trimmed);
    }
    EXPECT_EQ(decimalText(1.7976931348623157e308, 2).size(), 309u + 3u);  // room for the largest double
}

}  // namespace
}  // namespace talm
