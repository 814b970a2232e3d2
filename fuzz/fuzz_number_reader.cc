// Fuzz target: the number reader of I and F input fields, under the column
// rules and under the rules of a typed value.
//
// Input: one byte choosing the decimals d (0..9) of the F field, then the
// field's text. Invariants: no crash; an integer read writes back and reads
// again to itself; a real read is finite, and written with Fw.d it reads back
// within half a unit of its last decimal; a token with a decimal point and no
// exponent (nor a comma, which ends the value) reads to the same bits under
// both rules (the typed rules changed nothing for such values).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "records/fixed_io.h"
#include "records/format.h"
#include "records/text_file.h"

namespace {

using namespace talm;

constexpr int kWideField = 40;  // columns of the F output written back

// The token padded with blanks to its field, read with (Fw.d) under `rules`.
std::optional<float> readField(const std::string& token, int decimals, NumberRules rules) {
    const std::size_t width = token.size() + 3;
    const Format format("(F" + std::to_string(width) + "." + std::to_string(decimals) + ")");
    TextReader reader = TextReader::fromText("FUZZ", token + std::string(3, ' '));
    float value = 0.0f;
    if (!reader.read(format, {InItem::real(value)}, rules)) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int decimals = data[0] % 10;
    const std::string_view field(reinterpret_cast<const char*>(data + 1), size - 1);

    if (const auto i = parseIntegerField(field))
        fuzz::require(parseIntegerField(formatInteger(*i, 11)) == i, "integer does not read back");

    if (const auto d = parseRealField(field, decimals)) {
        fuzz::require(std::isfinite(*d), "real read as a value that is not finite");
        const std::string written = formatReal(*d, kWideField, decimals);
        fuzz::require(written.size() == static_cast<std::size_t>(kWideField), "F output not of its width");
        if (written.find('*') == std::string::npos) {
            const auto back = parseRealField(written, decimals);
            fuzz::require(back.has_value(), "F output does not read back");
            const double halfUnit = 0.5 * std::pow(10.0, -decimals);
            fuzz::require(std::fabs(*back - *d) <= halfUnit * (1.0 + 1e-9) + std::fabs(*d) * 1e-15,
                          "F output reads back to another value");
        }
    }
    if (const auto f = parseRealFieldSingle(field, decimals))
        fuzz::require(std::isfinite(*f), "single real read as a value that is not finite");

    // The first blank-free token, as the conversion copies it into a field.
    const std::string token(field.substr(0, std::min(field.find(' '), field.size())));
    if (!token.empty() && token.size() < 60 && token.find('.') != std::string::npos &&
        token.find_first_of("eEdD,\r\n") == std::string::npos) {
        const auto fixed = readField(token, decimals, NumberRules::Fixed);
        const auto typed = readField(token, decimals, NumberRules::AsTyped);
        fuzz::require(fixed.has_value() == typed.has_value(), "a value with a point read by one rule only");
        if (fixed) fuzz::require(std::signbit(*fixed) == std::signbit(*typed) && *fixed == *typed,
                                 "a value with a point reads differently under the typed rules");
    }
    return 0;
}
