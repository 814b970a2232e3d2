#include "records/fixed_io.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "records/real_field.h"

namespace talm {
namespace {

constexpr char kBlank = ' ';
constexpr char kOverflowMark = '*';
constexpr std::size_t kDigitsBuffer = 512;  // the exact expansion of any double with up to 100 decimals
constexpr std::size_t kIntegerDigits = 24;  // sign and the digits of any 64-bit integer
constexpr int kMaxFastDecimals = real_field::kMaxDecimals;  // decimals of the exact integer path of F output
using real_field::kIntegerPowersOfTen;
using real_field::kPowersOfTen;
using real_field::kTwoTo52;

// The characters of an Fw.d field before justification: minus sign, integer
// digits (none when they are 0), point, d decimals. The value is rounded to
// d decimals from its exact binary expansion, ties to even, as printf's %.*f
// does. Returns the number of characters written to `out`.
std::size_t realText(double value, int decimals, char* out) {
    // A value that is no number, or infinite, fits no field: asterisks, as
    // for a value too wide (a listing never shows NaN or Inf).
    if (!std::isfinite(value)) {
        std::memset(out, kOverflowMark, kDigitsBuffer);
        return kDigitsBuffer;
    }
    const double magnitude = std::fabs(value);
    if (decimals >= 1 && decimals <= kMaxFastDecimals) {
        const auto d = static_cast<std::size_t>(decimals);
        // The product is correctly rounded, and rounding is monotone: below
        // 2^52 every half-way point k + 1/2 is a double, so the product lies
        // on the same side of it as the exact value times 10^d, or on it.
        // Only on it is the exact expansion needed (a tie, or nearly one).
        const double scaled = magnitude * kPowersOfTen[d];
        if (scaled < kTwoTo52) {
            // Truncation is the floor here: the value is not negative.
            const double whole = static_cast<double>(static_cast<std::uint64_t>(scaled));
            const double fraction = scaled - whole;  // exact
            if (fraction != 0.5) {
                const std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1u : 0u);
                const std::uint64_t integerPart = n / kIntegerPowersOfTen[d];
                std::uint64_t decimalPart = n % kIntegerPowersOfTen[d];
                std::size_t len = 0;
                if (value < 0 && n != 0) out[len++] = '-';  // a value that rounds to zero has no sign
                if (integerPart != 0) {
                    const auto [end, ec] = std::to_chars(out + len, out + kDigitsBuffer, integerPart);
                    len = static_cast<std::size_t>(end - out);
                }
                out[len++] = '.';
                for (std::size_t k = d; k > 0; --k) {
                    out[len + k - 1] = static_cast<char>('0' + decimalPart % 10);
                    decimalPart /= 10;
                }
                return len + d;
            }
        }
    }
    // Exact decimal expansion of the binary value, rounded with ties to even.
    char digits[kDigitsBuffer];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, std::min(decimals, 100));
    if (ec != std::errc()) {  // cannot be shown: the field gets asterisks
        std::memset(out, kOverflowMark, kDigitsBuffer);
        return kDigitsBuffer;
    }
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.starts_with("0.")) text.remove_prefix(1);  // no zero before the point
    const bool allZero = text.find_first_not_of("0.") == std::string_view::npos;
    std::size_t len = 0;
    if (negative && !allZero) out[len++] = '-';
    std::memcpy(out + len, text.data(), text.size());
    return len + text.size();
}

// Appends `text` right-justified in `width` columns, or `width` asterisks
// when it does not fit.
void appendRightJustified(std::string& out, std::string_view text, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (text.size() > w) {
        out.append(w, kOverflowMark);
        return;
    }
    out.append(w - text.size(), kBlank);
    out.append(text);
}

std::string rightJustify(std::string_view text, int width) {
    std::string out;
    appendRightJustified(out, text, width);
    return out;
}

// The record being built at the end of a buffer: it starts at `start`, and
// output goes to column `pos` (from 0) of it, overwriting what stands there
// and padding with blanks up to it. The buffer is grown ahead in large steps
// and written through a pointer; `end` marks how much of it is output, and
// settle() cuts it back to that before anyone else looks at the buffer.
class RecordCursor {
public:
    explicit RecordCursor(std::string& buffer) : buffer_(buffer), start_(buffer.size()), end_(buffer.size()) {}
    ~RecordCursor() { settle(); }  // also when a write is refused part-way
    RecordCursor(const RecordCursor&) = delete;
    RecordCursor& operator=(const RecordCursor&) = delete;

    // Makes room for `n` bytes at the cursor and returns where they go.
    [[gnu::always_inline]] char* reserve(std::size_t n) {
        const std::size_t at = start_ + pos_;
        if (buffer_.size() < at + n) buffer_.resize(std::max(at + n, kGrowthFactor * buffer_.size() + kMinGrowth));
        if (end_ < at) std::memset(buffer_.data() + end_, kBlank, at - end_);
        end_ = std::max(end_, at + n);
        pos_ += n;
        return buffer_.data() + at;
    }
    // Nothing put beyond the end of the record still pads it with blanks up to the cursor.
    void put(std::string_view text) {
        char* field = reserve(text.size());
        if (!text.empty()) std::memcpy(field, text.data(), text.size());
    }
    void putBlanks(std::size_t n) { std::memset(reserve(n), kBlank, n); }
    // `text` right-justified in `width` columns, or `width` asterisks when it does not fit.
    void putRightJustified(std::string_view text, int width) {
        const auto w = static_cast<std::size_t>(width);
        char* field = reserve(w);
        if (text.size() > w) {
            std::memset(field, kOverflowMark, w);
            return;
        }
        const std::size_t blanks = w - text.size();
        std::memset(field, kBlank, blanks);
        std::memcpy(field + blanks, text.data(), text.size());
    }
    void tab(std::size_t column) { pos_ = column; }
    // Moves the cursor back over the last `n` columns put, to put them again.
    void back(std::size_t n) { pos_ -= n; }
    // Cuts the buffer back to the output written: it then holds exactly the
    // records so far, and may be read or appended to by others.
    void settle() { buffer_.resize(end_); }
    // Ends the record (after settle() and whatever was appended since): what
    // follows starts a new one behind it.
    void newRecord() {
        start_ = end_ = buffer_.size();
        pos_ = 0;
    }

private:
    static constexpr std::size_t kGrowthFactor = 2;
    static constexpr std::size_t kMinGrowth = 256;  // bytes
    std::string& buffer_;
    std::size_t start_;
    std::size_t end_;
    std::size_t pos_ = 0;
};

[[noreturn]] void wrongItem(const Format& format, const char* what) {
    throw std::logic_error("format " + format.spec() + ": " + what);
}

struct DecimalText {
    std::string text;  // canonical decimal text for strtod/strtof
};

// Applies the number rules to an F field: leading blanks skipped, other blanks
// are zeros, the last `decimals` digits are decimals when there is no point.
std::optional<DecimalText> normaliseReal(std::string_view field, int decimals) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    std::string s(field.substr(i));
    for (char& c : s)
        if (c == ' ') c = '0';
    std::size_t p = 0;
    std::string sign;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        if (s[p] == '-') sign = "-";
        ++p;
    }
    std::string intDigits, fracDigits;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) intDigits += s[p++];
    bool hasPoint = false;
    if (p < s.size() && s[p] == '.') {
        hasPoint = true;
        ++p;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) fracDigits += s[p++];
    }
    long exponent = 0;
    if (p < s.size() && (s[p] == 'E' || s[p] == 'e' || s[p] == 'D' || s[p] == 'd')) {
        ++p;
        bool negative = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
        if (p >= s.size()) return std::nullopt;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
            if (exponent < 100000) exponent = exponent * 10 + (s[p] - '0');
            ++p;
        }
        if (negative) exponent = -exponent;
        if (intDigits.empty() && fracDigits.empty()) return std::nullopt;
    }
    if (p != s.size()) return std::nullopt;
    if (intDigits.empty() && fracDigits.empty()) {
        if (hasPoint) return std::nullopt;  // a lone "." is no number
        return DecimalText{sign + "0"};     // blank field, or a sign alone
    }
    if (!hasPoint) exponent -= decimals;
    if (intDigits.empty()) intDigits = "0";
    std::string text = sign + intDigits;
    if (!fracDigits.empty()) text += "." + fracDigits;
    text += "e" + std::to_string(exponent);
    return DecimalText{text};
}

// Under the typed rules a value with a decimal point and no exponent reads
// by the column rules, as it always has (blanks behind a point add zero
// decimals): only values without a point, or with an exponent, read otherwise.
bool readsAsTyped(NumberRules rules, std::string_view field) {
    if (rules != NumberRules::AsTyped) return false;
    bool point = false;
    for (const char c : field) {
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return true;  // an exponent
        if (c == '.') point = true;
    }
    return !point;
}

// A free-form value in its field: the field without the blanks around it.
std::string_view typedValue(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string formatInteger(std::int64_t value, int width) {
    char digits[kIntegerDigits];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return rightJustify(std::string_view(digits, static_cast<std::size_t>(end - digits)), width);
}

std::string formatReal(double value, int width, int decimals) {
    char text[kDigitsBuffer];
    return rightJustify(std::string_view(text, realText(value, decimals, text)), width);
}

namespace {

// The one interpreter of output formats: builds the records of one write at
// the end of `out`, calling `endRecord()` where a record ends ("/" and the
// end of the format). Returns whether the format left its last record open.
// The value of an F item: a single value widened, or a double.
double realItem(const Format& format, const OutItem& item) {
    if (const auto* f = std::get_if<float>(&item)) return static_cast<double>(*f);
    if (const auto* g = std::get_if<double>(&item)) return *g;
    wrongItem(format, "F needs a real");
}

// A record of a format with fixed columns and all its items, laid out on a
// line of blanks: each field written straight into its columns. The same
// characters as the cursor below writes.
void formatFixedColumns(const Format& format, std::span<const OutItem> items, std::string& out) {
    const std::size_t start = out.size();
    out.append(format.recordWidth(), kBlank);
    char* column = out.data() + start;
    std::size_t next = 0;
    char text[kDigitsBuffer];
    auto rightJustified = [](char* field, std::size_t w, std::string_view t) {
        if (t.size() > w)
            std::memset(field, kOverflowMark, w);
        else
            std::memcpy(field + (w - t.size()), t.data(), t.size());
    };
    for (const EditDescriptor& d : format.descriptors()) {
        const auto w = static_cast<std::size_t>(d.width);
        switch (d.kind) {
            case EditKind::Integer: {
                const auto* v = std::get_if<std::int32_t>(&items[next++]);
                if (!v) wrongItem(format, "I needs an integer");
                const auto [end, ec] = std::to_chars(text, text + sizeof text, *v);
                rightJustified(column, w, std::string_view(text, static_cast<std::size_t>(end - text)));
                column += w;
                break;
            }
            case EditKind::Real: {
                const double v = realItem(format, items[next++]);
                if (!real_field::put(v, d.decimals, w, column))
                    rightJustified(column, w, std::string_view(text, realText(v, d.decimals, text)));
                column += w;
                break;
            }
            case EditKind::Chars: {
                const auto* t = std::get_if<std::string_view>(&items[next++]);
                if (!t) wrongItem(format, "A needs text");
                // Aw: blanks first when w exceeds the item, else its first w characters.
                if (w >= t->size())
                    std::memcpy(column + (w - t->size()), t->data(), t->size());
                else
                    std::memcpy(column, t->data(), w);
                column += w;
                break;
            }
            case EditKind::Skip:
                column += w;
                break;
            case EditKind::Literal:
                std::memcpy(column, d.text.data(), d.text.size());
                column += d.text.size();
                break;
            case EditKind::Tab:
            case EditKind::Slash:
            case EditKind::Backslash:
                break;  // not in a format with fixed columns
        }
    }
}

template <class EndRecord>
bool formatRecords(const Format& format, std::span<const OutItem> items, std::string& out, EndRecord&& endRecord) {
    if (format.fixedColumns() && items.size() == format.dataItems()) {
        formatFixedColumns(format, items, out);
        return false;
    }
    RecordCursor record(out);
    bool leftOpen = false;
    std::size_t next = 0;
    char text[kDigitsBuffer];
    for (const EditDescriptor& d : format.descriptors()) {
        switch (d.kind) {
            case EditKind::Integer: {
                if (next == items.size()) goto done;
                const auto* v = std::get_if<std::int32_t>(&items[next++]);
                if (!v) wrongItem(format, "I needs an integer");
                const auto [end, ec] = std::to_chars(text, text + sizeof text, *v);
                record.putRightJustified(std::string_view(text, static_cast<std::size_t>(end - text)), d.width);
                break;
            }
            case EditKind::Real: {
                if (next == items.size()) goto done;
                const double v = realItem(format, items[next++]);
                const auto w = static_cast<std::size_t>(d.width);
                char* const field = record.reserve(w);
                std::memset(field, kBlank, w);
                if (!real_field::put(v, d.decimals, w, field)) {
                    record.back(w);
                    record.putRightJustified(std::string_view(text, realText(v, d.decimals, text)), d.width);
                }
                break;
            }
            case EditKind::Chars: {
                if (next == items.size()) goto done;
                const auto* t = std::get_if<std::string_view>(&items[next++]);
                if (!t) wrongItem(format, "A needs text");
                // Aw: blanks first when w exceeds the item, else its first w characters.
                const auto w = static_cast<std::size_t>(d.width);
                if (d.width == 0) {
                    record.put(*t);
                } else if (w >= t->size()) {
                    record.putBlanks(w - t->size());
                    record.put(*t);
                } else {
                    record.put(t->substr(0, w));
                }
                break;
            }
            case EditKind::Skip:
                record.putBlanks(static_cast<std::size_t>(d.width));
                break;
            case EditKind::Tab:
                record.tab(static_cast<std::size_t>(d.width - 1));
                break;
            case EditKind::Literal:
                record.put(d.text);
                break;
            case EditKind::Slash:
                record.settle();
                endRecord();
                record.newRecord();
                break;
            case EditKind::Backslash:
                leftOpen = true;
                break;
        }
    }
done:
    record.settle();
    if (next != items.size()) wrongItem(format, "more items than edit descriptors");
    return leftOpen;
}

}  // namespace

bool formatEachRecord(const Format& format, std::span<const OutItem> items, std::string& scratch,
                      const std::function<void(std::string_view)>& onRecord) {
    scratch.clear();
    const bool leftOpen = formatRecords(format, items, scratch, [&] {
        onRecord(scratch);
        scratch.clear();
    });
    onRecord(scratch);
    return leftOpen;
}

bool appendFormatted(const Format& format, std::span<const OutItem> items, std::string& out,
                     std::string_view recordEnd) {
    const bool leftOpen = formatRecords(format, items, out, [&] { out.append(recordEnd); });
    if (!leftOpen) out.append(recordEnd);
    return leftOpen;
}

FormattedOutput writeFormatted(const Format& format, std::span<const OutItem> items) {
    FormattedOutput result;
    std::string buffer;
    result.leftOpen = formatRecords(format, items, buffer, [&] {
        result.records.push_back(buffer);
        buffer.clear();
    });
    result.records.push_back(std::move(buffer));
    return result;
}

FormattedOutput writeFormatted(const Format& format, std::initializer_list<OutItem> items) {
    return writeFormatted(format, std::span<const OutItem>(items.begin(), items.size()));
}

std::string writeRecord(const Format& format, std::initializer_list<OutItem> items) {
    FormattedOutput out = writeFormatted(format, items);
    if (out.records.size() != 1) wrongItem(format, "expected a single record");
    return out.records.front();
}

std::optional<std::int32_t> parseIntegerField(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    std::int64_t value = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    for (; i < field.size(); ++i) {
        char c = field[i] == ' ' ? '0' : field[i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

namespace {

// The usual F field read without building text: a sign, digits with blanks
// as zeros and at most one point, no exponent, at most 19 significant
// digits. The value is mantissa x 10^exponent.
struct PlainDecimal {
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool negative = false;
};

constexpr int kMaxMantissaDigits = 19;  // decimal digits that always fit in 64 bits

std::optional<PlainDecimal> plainDecimal(std::string_view field, int decimals) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    PlainDecimal r;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) r.negative = field[i++] == '-';
    bool point = false;
    bool anyDigit = false;
    int significant = 0;
    int fractionDigits = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '.') {
            if (point) return std::nullopt;
            point = true;
            continue;
        }
        if (c != ' ' && (c < '0' || c > '9')) return std::nullopt;  // an exponent or no number: the full rules
        const auto digit = static_cast<std::uint64_t>(c == ' ' ? 0 : c - '0');
        anyDigit = true;
        if (r.mantissa != 0 || digit != 0) {
            if (++significant > kMaxMantissaDigits) return std::nullopt;
        }
        r.mantissa = r.mantissa * 10 + digit;
        if (point) ++fractionDigits;
    }
    if (point && !anyDigit) return std::nullopt;  // a lone point: the full rules refuse it
    r.exponent = point ? -fractionDigits : -decimals;
    return r;
}

constexpr std::uint64_t kDoubleExactIntegers = 1ull << 53;  // integers a double holds exactly
constexpr int kDoubleExactPowers = 22;                       // 10^22 is the largest power of ten a double holds exactly
constexpr std::uint64_t kSingleExactIntegers = 1ull << 24;   // integers a float holds exactly
constexpr int kSingleExactPowers = 10;                       // 10^10 is the largest power of ten a float holds exactly

// Powers of ten from 10^0 to 10^22, each exact in a double; as floats the
// first eleven are exact too.
template <class Real>
constexpr auto kRealPowersOfTen = [] {
    std::array<Real, kDoubleExactPowers + 1> powers{};
    Real power = 1;
    for (Real& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// An exact mantissa and an exact power of ten give, with one correctly
// rounded multiplication or division, the correctly rounded value.
template <class Real>
Real scaledExactly(std::uint64_t mantissa, int exponent, bool negative) {
    const Real power = kRealPowersOfTen<Real>[static_cast<std::size_t>(std::abs(exponent))];
    const auto m = static_cast<Real>(mantissa);
    const Real v = exponent < 0 ? m / power : m * power;
    return negative ? -v : v;
}

template <class Real>
std::optional<Real> fastReal(std::string_view field, int decimals, std::uint64_t exactIntegers, int exactPowers) {
    const auto plain = plainDecimal(field, decimals);
    if (!plain || plain->mantissa >= exactIntegers || plain->exponent < -exactPowers || plain->exponent > exactPowers)
        return std::nullopt;
    return scaledExactly<Real>(plain->mantissa, plain->exponent, plain->negative);
}

// The F field as a value is most often typed: blanks, a sign, digits with
// at most one point, blanks. Such a field is read here in one pass; it
// stands for the same decimal number under the rules above (blanks behind
// the digits are zeros: decimals behind a point, else digits before the
// implied decimals; a value typed without a point is the whole number), and
// the value is that number correctly rounded, as the full rules give it.
// Nothing for any other field (a blank among the digits, an exponent, no
// digit, too many digits), which then takes the full rules.
template <class Real>
std::optional<Real> quickReal(std::string_view field, int decimals, bool asTyped, std::uint64_t exactIntegers,
                              int exactPowers) {
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The digits before the point, then the point and the digits behind it. A
    // mantissa of more digits than it holds may wrap: such a field is refused
    // by its count of digits.
    std::uint64_t mantissa = 0;
    const auto digitsFrom = [&] {
        const char* const first = p;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        return static_cast<int>(p - first);
    };
    const int integerDigits = digitsFrom();
    const bool point = p != end && *p == '.';
    if (point) ++p;
    const int fractionDigits = point ? digitsFrom() : 0;
    const int digits = integerDigits + fractionDigits;
    if (digits == 0 || digits > kMaxMantissaDigits) return std::nullopt;
    const auto blanksBehind = static_cast<int>(end - p);
    for (; p != end; ++p)
        if (*p != ' ') return std::nullopt;
    const int exponent = point ? -fractionDigits : asTyped ? 0 : blanksBehind - decimals;
    if (mantissa >= exactIntegers || exponent < -exactPowers || exponent > exactPowers) return std::nullopt;
    return scaledExactly<Real>(mantissa, exponent, negative);
}

}  // namespace

std::optional<double> parseRealField(std::string_view field, int decimals) {
    if (const auto fast = fastReal<double>(field, decimals, kDoubleExactIntegers, kDoubleExactPowers)) return fast;
    auto text = normaliseReal(field, decimals);
    if (!text) return std::nullopt;
    errno = 0;
    double v = std::strtod(text->text.c_str(), nullptr);
    if (std::isinf(v)) return std::nullopt;
    return v;
}

std::optional<float> parseRealFieldSingle(std::string_view field, int decimals) {
    if (const auto fast = fastReal<float>(field, decimals, kSingleExactIntegers, kSingleExactPowers)) return fast;
    auto text = normaliseReal(field, decimals);
    if (!text) return std::nullopt;
    float v = std::strtof(text->text.c_str(), nullptr);
    if (std::isinf(v)) return std::nullopt;
    return v;
}

ReadResult readFormatted(RecordSource& source, const Format& format, std::span<const InItem> items,
                         NumberRules rules) {
    ReadResult result;
    auto rec = source.nextRecord();
    if (!rec) {
        result.status = ReadStatus::EndOfFile;
        result.line = source.recordNumber();
        return result;
    }
    std::string_view record = *rec;
    std::size_t pos = 0;
    std::size_t next = 0;
    for (const EditDescriptor& d : format.descriptors()) {
        switch (d.kind) {
            case EditKind::Integer:
            case EditKind::Real:
            case EditKind::Chars: {
                if (next == items.size()) goto done;
                const InItem& item = items[next++];
                if (d.kind == EditKind::Chars) {
                    auto* target = std::get_if<std::string*>(&item.target());
                    if (!target) wrongItem(format, "A needs a character item");
                    const std::size_t n = item.length();
                    const std::size_t w = d.width == 0 ? n : static_cast<std::size_t>(d.width);
                    // The field is the next w columns, blanks beyond the record's end; the
                    // item takes its last n characters, or all w followed by blanks.
                    const std::string_view field =
                        pos < record.size() ? record.substr(pos, w) : std::string_view{};
                    const std::size_t skipped = w > n ? w - n : 0;
                    const std::string_view kept = field.size() > skipped ? field.substr(skipped, n) : std::string_view{};
                    // An item that already holds n characters (read into again) is overwritten in place.
                    std::string& value = **target;
                    value.resize(n);
                    if (!kept.empty()) std::memcpy(value.data(), kept.data(), kept.size());
                    std::memset(value.data() + kept.size(), kBlank, n - kept.size());
                    pos += w;
                    break;
                }
                const auto w = static_cast<std::size_t>(d.width);
                std::string_view field = pos < record.size() ? record.substr(pos, w) : std::string_view{};
                // A plain real read over the whole field holds no comma (only blanks, a
                // sign, digits and a point are taken): nothing more to look at.
                if (d.kind == EditKind::Real) {
                    if (auto* f = std::get_if<float*>(&item.target())) {
                        const bool asTyped = rules == NumberRules::AsTyped;
                        if (const auto v = quickReal<float>(field, d.decimals, asTyped, kSingleExactIntegers,
                                                            kSingleExactPowers)) {
                            **f = *v;
                            pos += w;
                            break;
                        }
                    }
                }
                std::size_t consumed = w;
                if (auto comma = field.find(','); comma != std::string_view::npos) {
                    field = field.substr(0, comma);
                    consumed = comma + 1;
                }
                bool ok = true;
                if (d.kind == EditKind::Integer) {
                    auto* target = std::get_if<std::int32_t*>(&item.target());
                    if (!target) wrongItem(format, "I needs an integer item");
                    auto v = parseIntegerField(field);
                    if (v) **target = *v; else ok = false;
                } else if (auto* f = std::get_if<float*>(&item.target())) {
                    auto v = quickReal<float>(field, d.decimals, rules == NumberRules::AsTyped,
                                              kSingleExactIntegers, kSingleExactPowers);
                    if (!v)
                        v = readsAsTyped(rules, field) ? parseRealFieldSingle(typedValue(field), 0)
                                                       : parseRealFieldSingle(field, d.decimals);
                    if (v) **f = *v; else ok = false;
                } else if (auto* g = std::get_if<double*>(&item.target())) {
                    auto v = quickReal<double>(field, d.decimals, rules == NumberRules::AsTyped,
                                               kDoubleExactIntegers, kDoubleExactPowers);
                    if (!v)
                        v = readsAsTyped(rules, field) ? parseRealField(typedValue(field), 0)
                                                       : parseRealField(field, d.decimals);
                    if (v) **g = *v; else ok = false;
                } else {
                    wrongItem(format, "F needs a real item");
                }
                if (!ok) {
                    result.status = ReadStatus::BadField;
                    result.line = source.recordNumber();
                    result.firstColumn = static_cast<int>(pos) + 1;
                    result.lastColumn = static_cast<int>(pos + std::min(w, consumed == w ? w : field.size()));
                    result.field = std::string(field);
                    return result;
                }
                pos += consumed;
                break;
            }
            case EditKind::Skip:
                pos += static_cast<std::size_t>(d.width);
                break;
            case EditKind::Tab:
                pos = static_cast<std::size_t>(d.width - 1);
                break;
            case EditKind::Literal:
                pos += d.text.size();
                break;
            case EditKind::Slash: {
                rec = source.nextRecord();
                if (!rec) {
                    result.status = ReadStatus::EndOfFile;
                    result.line = source.recordNumber();
                    return result;
                }
                record = *rec;
                pos = 0;
                break;
            }
            case EditKind::Backslash:
                break;
        }
    }
done:
    if (next != items.size()) wrongItem(format, "more items than edit descriptors");
    result.line = source.recordNumber();
    return result;
}

ReadResult readFormatted(RecordSource& source, const Format& format, std::initializer_list<InItem> items,
                         NumberRules rules) {
    return readFormatted(source, format, std::span<const InItem>(items.begin(), items.size()), rules);
}

}  // namespace talm
