// A format of fixed columns laid out once, for lines written by the
// thousand (the listing's detail lines): its literals and blanks stand in a
// template line, and its fields are places with a width and, for F, the
// decimals. A line is the template copied, then each field filled in order
// straight into its columns, with the characters the format writer gives
// the same items (fixed_io.h): no items to gather, no descriptors to walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/format.h"

namespace talm {

class FixedLineLayout {
public:
    // Throws std::invalid_argument unless `format` has fixed columns.
    explicit FixedLineLayout(const Format& format);

    // The writer of an Fw.d field, made for its number of decimals: the
    // value into the w columns at `field`, which hold blanks.
    using RealWriter = void (*)(double value, std::size_t width, int decimals, char* field);

    struct Field {
        EditKind kind;          // Integer, Real or Chars
        std::uint32_t column;   // from 0
        std::uint32_t width;
        int decimals;
        RealWriter putReal;     // for F
    };

    // Fills the fields of one line, in the format's order. Each call fills
    // the next field and must match its kind; `finish()` checks that every
    // field was filled (a wrong call is a fault of the program:
    // std::logic_error naming the format).
    class Line {
    public:
        void real(double value) {
            const Field& f = take(EditKind::Real);
            f.putReal(value, f.width, f.decimals, line_ + f.column);
        }
        void integer(std::int32_t value);
        // Aw: the item right-justified in w columns, or its first w characters.
        void text(std::string_view value);
        // The item's first w characters from the left, blanks after them: Aw
        // of the item padded with blanks to w.
        void paddedText(std::string_view value);
        void finish() const;

    private:
        friend class FixedLineLayout;
        Line(const FixedLineLayout& layout, char* line) : layout_(layout), line_(line), next_(0) {}
        const Field& take(EditKind kind) {
            if (next_ >= layout_.fields_.size()) layout_.wrongCall("more items than fields");
            const Field& field = layout_.fields_[next_++];
            if (field.kind != kind) layout_.wrongCall("an item of the wrong kind");
            return field;
        }

        const FixedLineLayout& layout_;
        char* line_;
        std::size_t next_;
    };

    // Appends the template line to `out` (its end is not written) and returns
    // the filler of its fields. The filler is valid while `out` is not
    // changed otherwise.
    Line append(std::string& out) const;

    std::size_t width() const { return blankLine_.size(); }
    const std::vector<Field>& fields() const { return fields_; }

private:
    [[noreturn]] void wrongCall(const char* what) const;

    std::string spec_;
    std::string blankLine_;
    std::vector<Field> fields_;
};

}  // namespace talm
