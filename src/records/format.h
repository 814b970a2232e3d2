// Format strings of the fixed-format record layer.
//
// A format string such as "(6X,A12,1X,A1,8(F9.2,1X))" is parsed once into a
// flat list of edit descriptors (repeat counts and repeated groups expanded);
// the reader and writer in fixed_io.h walk that list. Literal and nH texts
// are taken byte for byte: text in code page 949 must already be converted
// to its bytes before the string is parsed, so that H counts are bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talm {

enum class EditKind {
    Integer,    // Iw
    Real,       // Fw.d
    Chars,      // Aw, or A (width = the item's length: width 0)
    Skip,       // nX
    Tab,        // Tn: next position is column n
    Literal,    // nH... or '...'
    Slash,      // /: end the record, begin the next
    Backslash,  // \: leave the last output record open (prompts)
};

struct EditDescriptor {
    EditKind kind;
    int width = 0;     // w of Iw, Fw.d, Aw; n of nX and Tn
    int decimals = 0;  // d of Fw.d
    std::string text;  // bytes of a literal
};

class Format {
public:
    // Parses a format string; throws std::invalid_argument on a malformed one.
    explicit Format(std::string_view spec);

    const std::vector<EditDescriptor>& descriptors() const { return descriptors_; }
    const std::string& spec() const { return spec_; }

    // A format of one record whose every descriptor has a width of its own
    // (I, F, Aw, nX and literals; no T, A without a width, / or \): each
    // field then stands at columns known beforehand, `recordWidth()` of them
    // in all, and `dataItems()` items fill it.
    bool fixedColumns() const { return fixedColumns_; }
    std::size_t recordWidth() const { return recordWidth_; }
    std::size_t dataItems() const { return dataItems_; }

private:
    std::string spec_;
    std::vector<EditDescriptor> descriptors_;
    bool fixedColumns_ = true;
    std::size_t recordWidth_ = 0;
    std::size_t dataItems_ = 0;
};

}  // namespace talm
