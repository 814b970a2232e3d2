#include "records/format.h"

#include <algorithm>

#include <cctype>
#include <stdexcept>

namespace talm {
namespace {

EditDescriptor desc(EditKind kind, int width = 0, int decimals = 0, std::string text = {}) {
    EditDescriptor d;
    d.kind = kind;
    d.width = width;
    d.decimals = decimals;
    d.text = std::move(text);
    return d;
}

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    std::vector<EditDescriptor> parseAll() {
        skipBlanks();
        expect('(');
        auto list = parseList();
        expect(')');
        skipBlanks();
        if (pos_ != s_.size()) fail("text after the closing parenthesis");
        return list;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;

    [[noreturn]] void fail(const std::string& what) const {
        throw std::invalid_argument("format " + std::string(s_) + ": " + what + " at position " +
                                    std::to_string(pos_ + 1));
    }

    void skipBlanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }

    bool atEnd() const { return pos_ >= s_.size(); }

    char peek() {
        skipBlanks();
        if (atEnd()) fail("unexpected end");
        return s_[pos_];
    }

    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    int number() {
        skipBlanks();
        if (atEnd() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) fail("expected a number");
        int n = 0;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            n = n * 10 + (s_[pos_++] - '0');
            if (n > 100000) fail("number too large");
        }
        return n;
    }

    bool optionalNumber(int& n) {
        skipBlanks();
        if (!atEnd() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            n = number();
            return true;
        }
        return false;
    }

    // list := item { [','] item }   (commas optional around '/' and '\')
    std::vector<EditDescriptor> parseList() {
        std::vector<EditDescriptor> out;
        while (true) {
            char c = peek();
            if (c == ')') return out;
            if (c == ',') {
                ++pos_;
                continue;
            }
            parseItem(out);
        }
    }

    void append(std::vector<EditDescriptor>& out, const std::vector<EditDescriptor>& part, int repeat) {
        for (int r = 0; r < repeat; ++r) out.insert(out.end(), part.begin(), part.end());
    }

    void parseItem(std::vector<EditDescriptor>& out) {
        char c = peek();
        if (c == '/') {
            ++pos_;
            out.push_back(desc(EditKind::Slash));
            return;
        }
        if (c == '\\') {
            ++pos_;
            out.push_back(desc(EditKind::Backslash));
            return;
        }
        if (c == '\'') {
            out.push_back(literal());
            return;
        }
        int count = 1;
        bool hasCount = optionalNumber(count);
        c = peek();
        if (c == '(') {
            ++pos_;
            auto group = parseList();
            expect(')');
            append(out, group, count);
            return;
        }
        if (c == '\'') {
            append(out, {literal()}, count);
            return;
        }
        ++pos_;
        switch (std::toupper(static_cast<unsigned char>(c))) {
            case 'H': {
                if (!hasCount || count <= 0) fail("H needs a byte count");
                if (pos_ + static_cast<std::size_t>(count) > s_.size()) fail("H text runs past the end");
                out.push_back(desc(EditKind::Literal, 0, 0, std::string(s_.substr(pos_, static_cast<std::size_t>(count)))));
                pos_ += static_cast<std::size_t>(count);
                return;
            }
            case 'X':
                out.push_back(desc(EditKind::Skip, hasCount ? count : 1));
                return;
            case 'T': {
                int column = number();
                if (column < 1) fail("T needs a column from 1");
                append(out, {desc(EditKind::Tab, column)}, count);
                return;
            }
            case 'I': {
                int w = number();
                if (w < 1) fail("I needs a width");
                append(out, {desc(EditKind::Integer, w)}, count);
                return;
            }
            case 'F': {
                int w = number();
                expect('.');
                int d = number();
                if (w < 1) fail("F needs a width");
                append(out, {desc(EditKind::Real, w, d)}, count);
                return;
            }
            case 'A': {
                int w = 0;
                optionalNumber(w);
                append(out, {desc(EditKind::Chars, w)}, count);
                return;
            }
            default:
                --pos_;
                fail(std::string("unknown edit descriptor '") + c + "'");
        }
    }

    EditDescriptor literal() {
        expect('\'');
        std::string text;
        while (true) {
            if (atEnd()) fail("unterminated literal");
            char c = s_[pos_++];
            if (c == '\'') {
                if (!atEnd() && s_[pos_] == '\'') {
                    text += '\'';
                    ++pos_;
                    continue;
                }
                break;
            }
            text += c;
        }
        return desc(EditKind::Literal, 0, 0, text);
    }
};

}  // namespace

Format::Format(std::string_view spec) : spec_(spec), descriptors_(Parser(spec).parseAll()) {
    for (const EditDescriptor& d : descriptors_) {
        switch (d.kind) {
            case EditKind::Integer:
            case EditKind::Real:
            case EditKind::Chars:
                if (d.width <= 0) fixedColumns_ = false;
                ++dataItems_;
                recordWidth_ += static_cast<std::size_t>(std::max(d.width, 0));
                break;
            case EditKind::Skip:
                recordWidth_ += static_cast<std::size_t>(std::max(d.width, 0));
                break;
            case EditKind::Literal:
                recordWidth_ += d.text.size();
                break;
            case EditKind::Tab:
            case EditKind::Slash:
            case EditKind::Backslash:
                fixedColumns_ = false;
                break;
        }
    }
}

}  // namespace talm
