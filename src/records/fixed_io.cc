#include "records/fixed_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace talm {
namespace {

std::string rightJustify(const std::string& text, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (text.size() > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
}

// Places `text` at column `pos` (from 0) of the record, padding with blanks.
void put(std::string& record, std::size_t& pos, std::string_view text) {
    if (record.size() < pos) record.resize(pos, ' ');
    record.replace(pos, std::min(text.size(), record.size() - pos), text);
    pos += text.size();
}

std::string charsOut(std::string_view item, int width) {
    if (width == 0) return std::string(item);
    const auto w = static_cast<std::size_t>(width);
    if (w >= item.size()) return std::string(w - item.size(), ' ') + std::string(item);
    return std::string(item.substr(0, w));
}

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

// A free-form value in its field: the field without the blanks around it.
std::string_view typedValue(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string formatInteger(std::int64_t value, int width) { return rightJustify(std::to_string(value), width); }

std::string formatReal(double value, int width, int decimals) {
    if (std::isnan(value)) return rightJustify("NaN", width);
    if (std::isinf(value)) return rightJustify(value < 0 ? "-Inf" : "Inf", width);
    // Exact decimal expansion of the binary value, rounded to `decimals`
    // places with ties to even, as printf's %.*f does.
    char buffer[512];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                         std::min(decimals, 100));
    if (ec != std::errc()) return std::string(static_cast<std::size_t>(width), '*');
    std::string text(buffer, end);
    bool negative = text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);  // no zero before the point
    bool allZero = digits.find_first_not_of("0.") == std::string::npos;
    if (negative && !allZero) digits = "-" + digits;
    return rightJustify(digits, width);
}

FormattedOutput writeFormatted(const Format& format, std::span<const OutItem> items) {
    FormattedOutput out;
    std::string record;
    std::size_t pos = 0;
    std::size_t next = 0;
    for (const EditDescriptor& d : format.descriptors()) {
        switch (d.kind) {
            case EditKind::Integer:
            case EditKind::Real:
            case EditKind::Chars: {
                if (next == items.size()) goto done;
                const OutItem& item = items[next++];
                std::string text;
                if (d.kind == EditKind::Integer) {
                    if (!std::holds_alternative<std::int32_t>(item)) wrongItem(format, "I needs an integer");
                    text = formatInteger(std::get<std::int32_t>(item), d.width);
                } else if (d.kind == EditKind::Real) {
                    double v;
                    if (std::holds_alternative<float>(item))
                        v = std::get<float>(item);
                    else if (std::holds_alternative<double>(item))
                        v = std::get<double>(item);
                    else
                        wrongItem(format, "F needs a real");
                    text = formatReal(v, d.width, d.decimals);
                } else {
                    if (!std::holds_alternative<std::string_view>(item)) wrongItem(format, "A needs text");
                    text = charsOut(std::get<std::string_view>(item), d.width);
                }
                put(record, pos, text);
                break;
            }
            case EditKind::Skip:
                put(record, pos, std::string(static_cast<std::size_t>(d.width), ' '));
                break;
            case EditKind::Tab:
                pos = static_cast<std::size_t>(d.width - 1);
                break;
            case EditKind::Literal:
                put(record, pos, d.text);
                break;
            case EditKind::Slash:
                out.records.push_back(record);
                record.clear();
                pos = 0;
                break;
            case EditKind::Backslash:
                out.leftOpen = true;
                break;
        }
    }
done:
    if (next != items.size()) wrongItem(format, "more items than edit descriptors");
    out.records.push_back(record);
    return out;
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

std::optional<double> parseRealField(std::string_view field, int decimals) {
    auto text = normaliseReal(field, decimals);
    if (!text) return std::nullopt;
    errno = 0;
    double v = std::strtod(text->text.c_str(), nullptr);
    if (std::isinf(v)) return std::nullopt;
    return v;
}

std::optional<float> parseRealFieldSingle(std::string_view field, int decimals) {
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
                    std::size_t n = item.length();
                    std::size_t w = d.width == 0 ? n : static_cast<std::size_t>(d.width);
                    std::string field(pos < record.size() ? record.substr(pos, w) : std::string_view{});
                    field.resize(w, ' ');
                    pos += w;
                    **target = w >= n ? field.substr(w - n) : field + std::string(n - w, ' ');
                    break;
                }
                const auto w = static_cast<std::size_t>(d.width);
                std::string_view field = pos < record.size() ? record.substr(pos, w) : std::string_view{};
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
                    auto v = rules == NumberRules::AsTyped ? parseRealFieldSingle(typedValue(field), 0)
                                                           : parseRealFieldSingle(field, d.decimals);
                    if (v) **f = *v; else ok = false;
                } else if (auto* g = std::get_if<double*>(&item.target())) {
                    auto v = rules == NumberRules::AsTyped ? parseRealField(typedValue(field), 0)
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
