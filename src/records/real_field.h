// The quick writer of an Fw.d field, shared by the format writer and the
// laid-out lines: the value straight into the w columns of its field, with
// the characters of the F output rules (fixed_io.h). It takes the values
// whose rounding needs no exact expansion and says so for the others, which
// the caller writes with the full F writer.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace talm::real_field {

constexpr char kOverflowMark = '*';
constexpr int kMaxDecimals = 9;  // decimals of the quick writer
// Powers of ten that a double holds exactly.
constexpr double kPowersOfTen[kMaxDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double kTwoTo52 = 4503599627370496.0;  // below it every half-integer is a double
// Powers of ten below 2^64, by exponent.
constexpr std::size_t kIntegerPowers = 20;
constexpr auto kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, kIntegerPowers> powers{};
    std::uint64_t p = 1;
    for (std::uint64_t& q : powers) {
        q = p;
        p *= 10;
    }
    return powers;
}();
// Two-digit groups "00" to "99", for writing digits two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

// The Fw.d field of `value` written into the `width` columns at `field`,
// which hold blanks: the value rounded to D decimals (ties to even on its
// exact binary value), the minus sign before the first character (none on a
// value that rounds to zero), no zero before the point, asterisks when it
// does not fit. The value times 10^D is a correctly rounded product: below
// 2^52 it lies on the same side of every half-way point k + 1/2 as the exact
// one, or on it. Only on it (a tie, or nearly one), and for huge or
// non-finite values, is the exact expansion needed: then nothing is written
// and the answer is false.
template <int D>
inline bool put(double value, std::size_t width, char* field) {
    const double scaled = std::fabs(value) * kPowersOfTen[D];
    if (!(scaled < kTwoTo52)) return false;
    const auto truncated = static_cast<std::int64_t>(scaled);         // the floor: not negative
    const double fraction = scaled - static_cast<double>(truncated);  // exact
    if (fraction == 0.5) return false;
    const auto n = static_cast<std::uint64_t>(truncated) + (fraction > 0.5 ? 1u : 0u);
    const bool minus = value < 0 && n != 0;
    // The point and D decimals, and as many integer digits as n has beyond
    // them: they fit where n has fewer digits than the columns left beside
    // the sign, less the point (and there is room for the point and the
    // decimals at all).
    const std::size_t room = width - (minus ? 1u : 0u);
    if (width < D + 1 + (minus ? 1u : 0u) || (room - 1 < kIntegerPowers && n >= kIntegerPowersOfTen[room - 1])) {
        std::memset(field, kOverflowMark, width);
        return true;
    }
    char* first = n <= UINT32_MAX ? putDigits<D>(static_cast<std::uint32_t>(n), field + width)
                                  : putDigits<D>(n, field + width);
    if (minus) *--first = '-';
    return true;
}

// The same for a number of decimals known when the program runs; false too
// for decimals the quick writer is not made for.
inline bool put(double value, int decimals, std::size_t width, char* field) {
    switch (decimals) {
        case 1: return put<1>(value, width, field);
        case 2: return put<2>(value, width, field);
        case 3: return put<3>(value, width, field);
        case 4: return put<4>(value, width, field);
        case 5: return put<5>(value, width, field);
        case 6: return put<6>(value, width, field);
        case 7: return put<7>(value, width, field);
        case 8: return put<8>(value, width, field);
        case 9: return put<9>(value, width, field);
        default: return false;
    }
}

}  // namespace talm::real_field
