#include "records/fixed_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "records/fixed_io.h"
#include "records/real_field.h"

namespace talm {

namespace {

constexpr char kBlank = ' ';
constexpr std::size_t kIntegerBuffer = 16;  // sign and the digits of any 32-bit integer

// The characters right-justified in the `width` columns at `field` (which
// hold blanks), or asterisks when they do not fit.
inline void putRightJustified(char* field, std::size_t width, const char* text, std::size_t length) {
    if (length > width)
        std::memset(field, real_field::kOverflowMark, width);
    else
        std::memcpy(field + (width - length), text, length);
}

// The format writer's own Fw.d field (already justified, or asterisks).
void putByFormatWriter(double value, std::size_t width, int decimals, char* field) {
    const std::string text = formatReal(value, static_cast<int>(width), decimals);
    std::memcpy(field, text.data(), width);
}

// An F field with D decimals: the quick writer, or where it cannot, the
// format writer's own.
template <int D>
void putReal(double value, std::size_t width, int /*decimals: D*/, char* field) {
    if (!real_field::put<D>(value, width, field)) putByFormatWriter(value, width, D, field);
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
        default: return putByFormatWriter;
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
    char text[kIntegerBuffer];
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
