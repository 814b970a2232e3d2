#include "records/fixed_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "records/fixed_io.h"

namespace talm {

namespace {

constexpr char kBlank = ' ';
constexpr char kOverflowMark = '*';
constexpr int kMaxQuickDecimals = 9;
// Powers of ten that a double holds exactly.
constexpr double kPowersOfTen[kMaxQuickDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
// Powers of ten below 2^64, by exponent.
constexpr std::size_t kExactPowers = 20;
constexpr auto kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, kExactPowers> powers{};
    std::uint64_t p = 1;
    for (std::uint64_t& q : powers) {
        q = p;
        p *= 10;
    }
    return powers;
}();
constexpr double kTwoTo52 = 4503599627370496.0;  // below it every half-integer is a double
constexpr std::size_t kFieldBuffer = 32;         // sign, 16 digits, point, 9 decimals

// Two-digit groups "00" to "99", for writing digits two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The characters right-justified in the `width` columns at `field` (which
// hold blanks), or asterisks when they do not fit.
inline void putRightJustified(char* field, std::size_t width, const char* text, std::size_t length) {
    if (length > width)
        std::memset(field, kOverflowMark, width);
    else
        std::memcpy(field + (width - length), text, length);
}

// The digits of n written to the left of `end`: the D decimals (zeros in
// front), the point, and the integer digits (none when they are 0);
// returns where they begin. Two digits at a time, in the narrowest type
// that holds n.
template <int D, class Unsigned>
inline char* putDigits(Unsigned n, char* end) {
    char* first = end;
    for (int left = D; left >= 2; left -= 2) {
        first -= 2;
        std::memcpy(first, kDigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if constexpr (D % 2 == 1) {
        *--first = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    *--first = '.';
    while (n >= 100) {
        first -= 2;
        std::memcpy(first, kDigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        first -= 2;
        std::memcpy(first, kDigitPairs + 2 * n, 2);
    } else if (n != 0) {
        *--first = static_cast<char>('0' + n);
    }
    return first;
}

// The format writer's own Fw.d field (already justified, or asterisks).
void putRealByFormatWriter(double value, std::size_t width, int decimals, char* field) {
    const std::string text = formatReal(value, static_cast<int>(width), decimals);
    std::memcpy(field, text.data(), width);
}

// The Fw.d field of `value` in its columns, as the format writer writes it:
// the value rounded to d decimals (ties to even on its exact binary value),
// the minus sign before the first character (none on a value that rounds to
// zero), no zero before the point, asterisks when it does not fit. The
// value times 10^d is a correctly rounded product: below 2^52 it lies on the
// same side of every half-way point k + 1/2 as the exact one, or on it; only
// there (and for huge or non-finite values) is the exact expansion needed,
// which the format writer's own F writer gives.
template <int D>
void putReal(double value, std::size_t width, int /*decimals: D*/, char* field) {
    const double scaled = std::fabs(value) * kPowersOfTen[D];
    if (scaled < kTwoTo52) {
        const auto truncated = static_cast<std::int64_t>(scaled);         // the floor: not negative
        const double fraction = scaled - static_cast<double>(truncated);  // exact
        if (fraction != 0.5) {
            const auto n = static_cast<std::uint64_t>(truncated) + (fraction > 0.5 ? 1u : 0u);
            const bool minus = value < 0 && n != 0;
            // The point and D decimals, and as many integer digits as n has
            // beyond them: they fit where n has fewer digits than the columns
            // left beside the sign, less the point (and there is room for the
            // point and the decimals at all).
            const std::size_t room = width - (minus ? 1u : 0u);
            if (width < D + 1 + (minus ? 1u : 0u) || (room - 1 < kExactPowers && n >= kIntegerPowersOfTen[room - 1])) {
                std::memset(field, kOverflowMark, width);
                return;
            }
            char* first = n <= UINT32_MAX ? putDigits<D>(static_cast<std::uint32_t>(n), field + width)
                                          : putDigits<D>(n, field + width);
            if (minus) *--first = '-';
            return;
        }
    }
    putRealByFormatWriter(value, width, D, field);
}

// The writer of F fields with `decimals`: one made for them, else the
// format writer's own.
FixedLineLayout::RealWriter realWriter(int decimals) {
    switch (decimals) {
        case 1: return putReal<1>;
        case 2: return putReal<2>;
        case 3: return putReal<3>;
        case 4: return putReal<4>;
        case 5: return putReal<5>;
        case 6: return putReal<6>;
        case 7: return putReal<7>;
        case 8: return putReal<8>;
        case 9: return putReal<9>;
        default: return putRealByFormatWriter;
    }
}

}  // namespace

FixedLineLayout::FixedLineLayout(const Format& format) : spec_(format.spec()) {
    if (!format.fixedColumns()) throw std::invalid_argument("Format " + spec_ + " has no fixed columns");
    blankLine_.assign(format.recordWidth(), kBlank);
    std::size_t column = 0;
    for (const EditDescriptor& d : format.descriptors()) {
        const auto w = static_cast<std::size_t>(d.width);
        switch (d.kind) {
            case EditKind::Integer:
            case EditKind::Real:
            case EditKind::Chars:
                fields_.push_back({d.kind, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(w), d.decimals,
                                   realWriter(d.decimals)});
                column += w;
                break;
            case EditKind::Skip:
                column += w;
                break;
            case EditKind::Literal:
                blankLine_.replace(column, d.text.size(), d.text);
                column += d.text.size();
                break;
            case EditKind::Tab:
            case EditKind::Slash:
            case EditKind::Backslash:
                break;  // not in a format with fixed columns
        }
    }
}

FixedLineLayout::Line FixedLineLayout::append(std::string& out) const {
    const std::size_t start = out.size();
    out.append(blankLine_);
    return Line(*this, out.data() + start);
}

void FixedLineLayout::wrongCall(const char* what) const {
    throw std::logic_error("Format " + spec_ + ": " + what);
}

void FixedLineLayout::Line::integer(std::int32_t value) {
    const Field& f = take(EditKind::Integer);
    char text[kFieldBuffer];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    putRightJustified(line_ + f.column, f.width, text, static_cast<std::size_t>(end - text));
}

void FixedLineLayout::Line::text(std::string_view value) {
    const Field& f = take(EditKind::Chars);
    if (value.empty()) return;
    if (f.width >= value.size())
        std::memcpy(line_ + f.column + (f.width - value.size()), value.data(), value.size());
    else
        std::memcpy(line_ + f.column, value.data(), f.width);
}

void FixedLineLayout::Line::paddedText(std::string_view value) {
    const Field& f = take(EditKind::Chars);
    if (value.empty()) return;
    std::memcpy(line_ + f.column, value.data(), std::min<std::size_t>(f.width, value.size()));
}

void FixedLineLayout::Line::finish() const {
    if (next_ != layout_.fields_.size()) layout_.wrongCall("fewer items than fields");
}

}  // namespace talm
