// Record layer: number rules of I and F input, F/I/A output, literals and
// repeats, record positioning, console carriage control, list-directed lines,
// direct-access work files and code page 949 bytes.
//
// One table: every row runs one small action, renders what came out as text
// and compares it with the value worked out by hand (or, for the code page 949
// bytes, taken from an independent cp949 codec).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/console.h"
#include "records/direct_image.h"
#include "records/fixed_io.h"
#include "records/fixed_line.h"
#include "records/format.h"
#include "records/record_error.h"
#include "records/text_file.h"
#include "test_support.h"
#include "text/codec.h"

namespace talm {
namespace {

// Prefixes each value with its kind, so an integer 1 and a real 1 render differently and a row
// cannot pass by reading the right digits into the wrong kind of item.
std::string show(std::int32_t v) { return "i:" + std::to_string(v); }
std::string show(float v) {
    char b[64];
    // Nine significant digits are enough to tell any two floats apart, so a result one unit off
    // from the expected single real shows up as different text.
    std::snprintf(b, sizeof b, "f:%.9g", static_cast<double>(v));
    return b;
}
std::string show(double v) {
    char b[64];
    // Seventeen significant digits tell any two doubles apart, so a value rounded to a
    // neighbouring double fails the string comparison.
    std::snprintf(b, sizeof b, "d:%.17g", v);
    return b;
}

// Renders bytes as lowercase two-digit hex separated by single blanks; an empty input gives an
// empty string.
std::string hex(std::string_view bytes) {
    std::string out;
    char b[4];
    // Going through unsigned char keeps bytes of 0x80 and above from sign-extending, so 0xfe
    // prints as "fe" and fits the four-byte buffer (two digits plus the terminator).
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        if (!out.empty()) out += ' ';
        out += b;
    }
    return out;
}

// Reads one record group of `text` with `formatText` into items of the kinds given
// ('I' integer, 'F' single real, 'D' double real, 'A' 12-character text) and
// renders the values, the record that a following read would start at, or the
// record layer's report.
std::string readWith(const char* formatText, const std::string& text, const std::string& kinds,
                     NumberRules rules = NumberRules::Fixed) {
    TextReader reader = TextReader::fromText("T.DAT", text);
    // There is one slot per item in each vector, and only the slot of its kind is used. The values
    // are read back from these slots after the read, so the vectors are sized once, before any
    // item is made, and never resized.
    std::vector<std::int32_t> ints(kinds.size());
    std::vector<float> singles(kinds.size());
    std::vector<double> doubles(kinds.size());
    std::vector<std::string> texts(kinds.size());
    std::vector<InItem> items;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        switch (kinds[k]) {
            case 'I': items.push_back(InItem::integer(ints[k])); break;
            case 'F': items.push_back(InItem::real(singles[k])); break;
            case 'D': items.push_back(InItem::real(doubles[k])); break;
            // Any letter other than I, F and D, 'A' included, is read as 12-character text. The
            // expected strings show a shorter field padded with blanks behind, so "one" comes back
            // as "one" followed by nine blanks.
            default: items.push_back(InItem::chars(texts[k], 12)); break;
        }
    }
    // With an empty kinds string there are no items, and the format only moves over records, as in
    // the "(//)" rows.
    ReadResult r = readFormatted(reader, Format(formatText), std::span<const InItem>(items), rules);
    // On failure only the reader's report is returned, with no values and no " | next" part, so
    // report rows compare against the bare message.
    if (!r) return reader.describe(r);
    std::string out;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        // Values are separated by one blank. With no items the text stays empty, so the result
        // starts with " | next".
        if (!out.empty()) out += ' ';
        switch (kinds[k]) {
            case 'I': out += show(ints[k]); break;
            case 'F': out += show(singles[k]); break;
            case 'D': out += show(doubles[k]); break;
            default: out += "a:[" + texts[k] + "]"; break;
        }
    }
    auto next = reader.nextRecord();
    return out + " | next " + (next ? "[" + std::string(*next) + "]" : std::string("end"));
}

// The same under the rules of a value typed in free form.
std::string readTyped(const char* formatText, const std::string& text, const std::string& kinds) {
    // Same as readWith, but under the AsTyped number rules instead of Fixed.
    return readWith(formatText, text, kinds, NumberRules::AsTyped);
}

// Records of one formatted write joined by "\n"; "\\" marks a record left open.
std::string writeWith(const std::string& formatText, std::initializer_list<OutItem> items) {
    FormattedOutput out = writeFormatted(Format(formatText), items);
    std::string all;
    // Records are joined with "\n" and nothing follows the last one, so "(//)", which writes three
    // empty records, renders as "\n\n".
    for (std::size_t i = 0; i < out.records.size(); ++i) all += (i ? "\n" : "") + out.records[i];
    // The trailing backslash marks a record the format left open, as "(A\\)" with "X" does, giving
    // "X\\".
    return out.leftOpen ? all + "\\" : all;
}

// What a console shows for the actions done on it.
std::string onConsole(const std::function<void(Console&)>& actions) {
    // The input stream is empty, so the console's actions here may only write. A console on a
    // stream other than standard output is flushed record by record, as the last test shows.
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    actions(console);
    return out.str();
}

// A screen: "\n" goes to the start of a new line, "\r" to the start of the
// current one, and other characters overwrite at the cursor.
std::vector<std::string> screen(const std::string& shown) {
    // Starts with one empty line so characters before any "\n" have somewhere to go. Console
    // output begins with "\n", so the first line usually stays empty.
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (char c : shown) {
        if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\r') {
            // A carriage return only moves the column back; characters already on the line stay
            // until overwritten, so "abc\rX" shows "Xbc".
            column = 0;
        } else {
            std::string& line = lines.back();
            // Writing past the end of a line pads the gap with blanks before placing the
            // character.
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    return lines;
}

std::string fileBytes(const std::filesystem::path& path) { return test::readFile(path); }

struct Case {
    // The text names the wrong behaviour the row would expose, so it usually reads as the opposite
    // of the expected value.
    const char* fault;                  // the fault this row catches
    std::function<std::string()> run;   // the action, rendered as text
    std::string expected;               // worked out by hand
};

std::vector<Case> recordCases() {
    // Captured by value into the "(5X,A70)" row's lambda, because the returned vector outlives
    // this function's locals.
    const std::string seventy(70, 'x');
    return {
        // --- number rules on input ---
        {"blank before a real with a point is not skipped", [] { return readWith("(F5.2)", " 12.5", "F"); },
         show(12.5f) + " | next end"},
        {"blank behind a real with a point changes its value", [] { return readWith("(F5.2)", "12.5 ", "F"); },
         show(12.5f) + " | next end"},
        {"digits without a point do not take the last d as decimals", [] { return readWith("(F5.2)", "   15", "F"); },
         show(0.15f) + " | next end"},
        {"blanks behind digits are not counted as zeros", [] { return readWith("(F5.2)", "15   ", "F"); },
         show(150.0f) + " | next end"},
        {"blank-filled integer field misread", [] { return readWith("(I5)", "    1", "I"); }, show(1) + " | next end"},
        {"blanks behind an integer are not zeros", [] { return readWith("(I5)", "1    ", "I"); },
         show(10000) + " | next end"},
        {"columns beyond the end of a short line count as zeros",
         [] { return readWith("(3X,I5)", "   1", "I"); }, show(1) + " | next end"},
        {"blanks inside a short line stop counting as zeros",
         [] { return readWith("(3X,I5)", "   1  ", "I"); }, show(100) + " | next end"},
        {"field wholly beyond the record is not zero", [] { return readWith("(10X,I5)", "abc", "I"); },
         show(0) + " | next end"},
        {"leading minus sign of an integer lost", [] { return readWith("(I5)", "  -12", "I"); }, show(-12) + " | next end"},
        {"blanks between sign and digits not zeros", [] { return readWith("(I5)", "-  12", "I"); },
         show(-12) + " | next end"},
        {"sign of an implied-decimal real lost", [] { return readWith("(F5.2)", "  -15", "F"); },
         show(-0.15f) + " | next end"},
        {"plus sign rejected", [] { return readWith("(F6.2)", " +1.25", "F"); }, show(1.25f) + " | next end"},
        {"a comma does not end the field, or the next field does not start behind it",
         [] { return readWith("(3I5)", "1,22,333", "III"); }, show(1) + " " + show(22) + " " + show(333) + " | next end"},
        {"comma in real fields: later fields not shifted",
         [] { return readWith("(2F8.2,I3)", "1.5,2,  7", "FFI"); },
         show(1.5f) + " " + show(0.02f) + " " + show(7) + " | next end"},
        {"decimal text rounded twice (through double) into a single real",
         [] { return readWith("(F20.5)", "  1.0000000596046448", "F"); },
         show(std::nextafter(1.0f, 2.0f)) + " | next end"},
        {"double item read in single precision", [] { return readWith("(F20.5)", "0.1", "D"); },
         show(0.1) + " | next end"},
        {"a typed value: blanks behind it counted as zeros, or its last digits taken as decimals",
         [] { return readTyped("(2F8.2)", "46        12.5    ", "FF"); }, show(46.0f) + " " + show(12.5f) + " | next end"},
        {"a typed exponent lengthened by the blanks behind it, or a positive one refused",
         [] { return readTyped("(F10.7,F8.2)", "4e-3      4E1     ", "DF"); },
         show(0.004) + " " + show(40.0f) + " | next end"},
        {"a typed value with a blank inside, or a blank field, read otherwise than by the column rules",
         [] { return readTyped("(2F8.2)", "  1 5           ", "FF"); }, show(105.0f) + " " + show(0.0f) + " | next end"},
        {"A field shorter than the item not padded with blanks behind",
         [] { return readWith("(2X,A5)", "  ABCDEFG", "A"); }, "a:[ABCDE       ] | next end"},
        // --- record positioning on input ---
        {"(46X,I5,//) does not take columns 47-51 of the first line or does not pass three lines",
         [] { return readWith("(46X,I5,//)", std::string(46, ' ') + "   42\r\nsecond\r\nthird\r\nfourth\r\n", "I"); },
         show(42) + " | next [fourth]"},
        {"(//) does not pass over three lines", [] { return readWith("(//)", "1\r\n2\r\n3\r\n4\r\n", ""); },
         " | next [4]"},
        {"(/,23X,I5) takes the value from the first line, not the second",
         [] { return readWith("(/,23X,I5)", "free line\r\n" + std::string(23, ' ') + "    7\r\nnext\r\n", "I"); },
         show(7) + " | next [next]"},
        {"a lone LF does not end a record, or CR stays in the record",
         [] { return readWith("(A,/,A,/,A)", "one\ntwo\r\nthree", "AAA"); },
         "a:[one         ] a:[two         ] a:[three       ] | next end"},
        {"a lone CR does not end a record, or CRs doubled before LF leave a CR or an empty record",
         [] { return readWith("(A,/,A,/,A)", "one\rtwo\r\r\nthree\r", "AAA"); },
         "a:[one         ] a:[two         ] a:[three       ] | next end"},
        {"two lone CRs not read as an empty line between two lines",
         [] { return readWith("(A,/,A,/,A)", "one\r\rthree", "AAA"); },
         "a:[one         ] a:[            ] a:[three       ] | next end"},
        // --- record layer's reports ---
        {"unreadable field report lacks the file, line or columns",
         [] { return readWith("(/,23X,I5)", "first\r\n" + std::string(23, ' ') + "  x1\r\n", "I"); },
         "File T.DAT, line 2, columns 24-28: \"  x1\" cannot be read as a number"},
        {"integer beyond 32 bits wrapped instead of reported",
         [] { return readWith("(I11)", "99999999999", "I"); },
         "File T.DAT, line 1, columns 1-11: \"99999999999\" cannot be read as a number"},
        {"real beyond the single range stored as infinity instead of reported",
         [] { return readWith("(F10.2)", "    1.0E39", "F"); },
         "File T.DAT, line 1, columns 1-10: \"    1.0E39\" cannot be read as a number"},
        {"a NUL inside an unreadable field cuts the report, or control characters hidden",
         [] { return readWith("(I5)", std::string("1\0" "2\t3", 5), "I"); },
         "File T.DAT, line 1, columns 1-5: \"1\\x002\\x093\" cannot be read as a number"},
        {"a comma-shortened field reported with the columns of the full width",
         [] { return readWith("(2I5)", "1x,22", "II"); },
         "File T.DAT, line 1, columns 1-2: \"1x\" cannot be read as a number"},
        {"a DOS end-of-file mark at the end not taken as the end, or one inside the file drops the rest",
         [] { return readWith("(A,/,A)", "one\r\n\x1a\r\ntwo\r\n\x1a", "AA"); },
         "a:[one         ] a:[\x1a           ] | next [two]"},
        {"end of file inside a read not reported",
         [] { return readWith("(//)", "1\r\n2\r\n", ""); },
         "File T.DAT: end of file reached after line 2; more lines were expected"},
        // --- F output ---
        {"zero before the point, or padding wrong", [] { return writeWith("(F9.3)", {0.5}); }, "     .500"},
        {"zero written as 0.00", [] { return writeWith("(F9.2)", {0.0}); }, "      .00"},
        {"minus sign not directly before the point", [] { return writeWith("(F6.2)", {-0.25}); }, "  -.25"},
        {"sign kept on a value that rounds to zero", [] { return writeWith("(F6.2)", {-0.001}); }, "   .00"},
        {"sign kept on minus zero", [] { return writeWith("(F6.2)", {-0.0}); }, "   .00"},
        {"value too wide not replaced by asterisks", [] { return writeWith("(F9.2)", {1.0e7}); }, "*********"},
        {"a value that is no number shown as NaN", [] { return writeWith("(F9.2)", {std::nan("")}); }, "*********"},
        {"an infinite value shown as Inf", [] { return writeWith("(F6.3)", {-HUGE_VAL}); }, "******"},
        {"rounding up into a wider value not caught", [] { return writeWith("(F8.2)", {99999.996}); }, "********"},
        {"negative value that just fits refused", [] { return writeWith("(F7.1)", {-1234.5}); }, "-1234.5"},
        {"negative value one column too wide printed", [] { return writeWith("(F7.1)", {-12345.5}); }, "*******"},
        {"exact tie .125 not rounded to even", [] { return writeWith("(F5.2)", {0.125}); }, "  .12"},
        {"exact tie .375 not rounded to even", [] { return writeWith("(F5.2)", {0.375}); }, "  .38"},
        {"2.675 rounded as decimal text instead of its binary value (below the tie)",
         [] { return writeWith("(F6.2)", {2.675}); }, "  2.67"},
        {"9.995 rounded as decimal text instead of its binary value",
         [] { return writeWith("(F5.2)", {9.995}); }, " 9.99"},
        {"single item rounded as its shortest decimal instead of its binary value",
         [] { return writeWith("(F12.9)", {0.1f}); }, "  .100000001"},
        {"one unit above an exact tie rounded down", [] { return writeWith("(F5.2)", {std::nextafter(0.125, 1.0)}); },
         "  .13"},
        {"one unit below an exact tie rounded up", [] { return writeWith("(F5.2)", {std::nextafter(0.375, 0.0)}); },
         "  .37"},
        {"value beyond exact integers in double (2^53) rounded wrongly",
         [] { return writeWith("(F22.2)", {1.0e17 + 16.0}); }, " 100000000000000016.00"},
        // Integer digits of odd and even counts, and nine decimals behind an integer part.
        {"digits of a long integer part lost or swapped", [] { return writeWith("(F11.2)", {-1234567.891}); },
         "-1234567.89"},
        {"even count of integer digits written wrongly", [] { return writeWith("(F8.2)", {1234.5}); }, " 1234.50"},
        {"nine decimals behind an integer part cut", [] { return writeWith("(F12.9)", {12.5}); }, "12.500000000"},
        {"a real written over by T not replaced whole",
         [] { return writeWith("(F6.2,T2,F3.1)", {123.0, 4.5}); }, "14.500"},
        {"T beyond the end with nothing after it pads the record",
         [] { return writeWith("(I2,T6,A)", {std::int32_t{7}, std::string_view("")}); }, " 7   "},
        // --- I, A, literals, repeats, slashes, tabs ---
        {"integer not right-justified", [] { return writeWith("(I5)", {std::int32_t{57}}); }, "   57"},
        {"negative integer misplaced", [] { return writeWith("(I4)", {std::int32_t{-3}}); }, "  -3"},
        {"integer too wide not asterisks", [] { return writeWith("(I5)", {std::int32_t{123456}}); }, "*****"},
        {"minus sign not counted in the width", [] { return writeWith("(I4)", {std::int32_t{-1234}}); }, "****"},
        {"Aw wider than the item: blanks not in front", [] { return writeWith("(A5)", {std::string_view("AB")}); },
         "   AB"},
        {"Aw narrower than the item: not the first w characters",
         [] { return writeWith("(A3)", {std::string_view("ABCDEF")}); }, "ABC"},
        {"A without width changes the item", [] { return writeWith("(A)", {std::string_view("AB ")}); }, "AB "},
        {"nH literal wrong", [] { return writeWith("(5HENDPT)", {}); }, "ENDPT"},
        {"doubled apostrophe in a literal", [] { return writeWith("('it''s',1X,A)", {std::string_view("x")}); },
         "it's x"},
        {"H text with a blank, counts", [] {
             // "2H @" and "2H x" are a blank followed by one character. Traced: I7 of 2 gives six
             // blanks and "2", each F5.2 gives " 2.00" and " 1.50", and F19.2 gives 13 blanks and
             // "123.40".
             return writeWith("(I7,2H @,F5.2,2H x,F5.2,F19.2)",
                              {std::int32_t{2}, 2.0f, 1.5f, 123.4});
         },
         "      2 @ 2.00 x 1.50             123.40"},
        {"H count taken as characters, not code page 949 bytes",
         [] { return writeWith(toCp949("(6X,34(1H-),/,7X,11H합       계,F22.2)"), {1234.5f}); },
         std::string(6, ' ') + std::string(34, '-') + "\n" + std::string(7, ' ') + "\xC7\xD5" + std::string(7, ' ') +
             "\xB0\xE8" + std::string(15, ' ') + "1234.50"},
        {"apostrophe literal in code page 949 not kept byte for byte",
         [] { return writeWith(toCp949("(2X,'관  정  고',A)"), {std::string_view("|")}); },
         "  \xB0\xFC  \xC1\xA4  \xB0\xED|"},
        {"repeated group not repeated, or literal after the last item lost",
         [] {
             // The group 2(I2,'|') takes 1 and 2, then the lone I2 takes 3. Its literal after the
             // last item is not written again, because no item is left for a third pass.
             return writeWith("(2(I2,'|'),I2)", {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}});
         },
         " 1| 2| 3"},
        {"repeat count of a descriptor ignored", [] { return writeWith("(3F5.1)", {1.0f, 2.0f, 3.0f}); },
         "  1.0  2.0  3.0"},
        {"a line of fixed columns not laid out field by field",
         [] {
             // Traced: 1X is a blank, I4 of 12 gives "  12", F7.2 of -3.14159 gives "  -3.14", A3
             // keeps "ABC", A5 right-justifies "XY" as "   XY", I2 of 123 and F4.1 of 1e5 overflow
             // to "**" and "****", and 2X adds two blanks.
             return writeWith("(1X,I4,F7.2,A3,'-',A5,I2,F4.1,2X)",
                              {std::int32_t{12}, -3.14159, std::string_view("ABCDE"), std::string_view("XY"),
                               std::int32_t{123}, 1.0e5f});
         },
         "   12  -3.14ABC-   XY******  "},
        {"fewer items than fields: the record not ended before the first field without one",
         [] { return writeWith("(I3,'|',I3,'|',2X)", {std::int32_t{1}}); }, "  1|"},
        {"slash does not begin a new record", [] { return writeWith("(I2,/,I2)", {std::int32_t{1}, std::int32_t{2}}); },
         " 1\n 2"},
        {"(//) does not write three records", [] { return writeWith("(//)", {}); }, "\n\n"},
        {"backslash does not leave the record open", [] { return writeWith("(A\\)", {std::string_view("X")}); },
         "X\\"},
        {"T does not move back to a column", [] {
             // T5 puts "xy" in columns 5-6, then T1 moves back and "ab" fills columns 1-2. Columns
             // 3-4 were never written and show as blanks.
             return writeWith("(T5,A,T1,A)", {std::string_view("xy"), std::string_view("ab")});
         },
         "ab  xy"},
        // --- console: carriage control, prompts, list-directed lines ---
        {"blank control: record not on a new line, or control shown",
         [] { return onConsole([](Console& c) { c.writeRecord(" A"); }); }, "\nA"},
        {"0 control: no empty line before the record",
         [] { return onConsole([](Console& c) { c.writeRecord("0B"); }); }, "\n\nB"},
        {"1 control: no new page", [] { return onConsole([](Console& c) { c.writeRecord("1C"); }); }, "\n\fC"},
        {"+ control: does not return to the start of the line",
         [] { return onConsole([](Console& c) { c.writeRecord("+D"); }); }, "\rD"},
        {"unlisted control character shown or not a new line",
         [] { return onConsole([](Console& c) { c.writeRecord("XE"); }); }, "\nE"},
        {"two + progress records do not leave only the later one on the line",
         [] {
             // Replays the console output on the screen model and keeps its last line. Both
             // progress records start with '+', which becomes "\r", so the second record, the same
             // length as the first, covers it whole.
             auto lines = screen(onConsole([](Console& c) {
                 Format progress("(1H+,'  Pipe Line  =   ',A5,' - ',A5)");
                 c.list({"  Total data count    ", std::int32_t{2}});
                 // This line starts a fresh screen line, and both progress records are then
                 // written over it.
                 c.list({" "});
                 c.write(progress, {std::string_view("A01  "), std::string_view("A02  ")});
                 c.write(progress, {std::string_view("A02  "), std::string_view("A03  ")});
             }));
             return lines.back();
         },
         "  Pipe Line  =   A02   - A03  "},
        {"prompt ends its line, so the answer is not typed behind it",
         [] {
             // "(A\\)" leaves the record open, so nothing follows the prompt. The leading blank of
             // the text is taken as carriage control and becomes the "\n" in front.
             return onConsole([](Console& c) {
                 c.write(Format("(A\\)"), {std::string_view(" INPUT FILE NAME = ")});
             });
         },
         "\nINPUT FILE NAME = "},
        {"list-directed integer not a blank and 12 columns",
         [] { return onConsole([](Console& c) { c.list({"  Total data count    ", std::int32_t{57}}); }); },
         "\n  Total data count    " + std::string(11, ' ') + "57"},
        {"list-directed text loses trailing blanks",
         [] { return onConsole([](Console& c) { c.list({"  Writing  Part ", "A", " ..."}); }); },
         "\n  Writing  Part A ..."},
        {"bell line is not code 7 itself",
         [] { return onConsole([](Console& c) { c.list({std::string_view("\a", 1)}); }); }, "\n\a"},
        {"list-directed output beyond 80 columns not continued on a new line",
         [] {
             // Two 50-character items do not fit in 80 columns, so the second starts its own line;
             // the expected text shows no blank in front of either.
             return onConsole([](Console& c) {
                 c.list({std::string_view(std::string(50, 'a')), std::string_view(std::string(50, 'b'))});
             });
         },
         "\n" + std::string(50, 'a') + "\n" + std::string(50, 'b')},
        {"(5X,A70) on the console does not show four blanks and the 70 characters",
         [seventy] { return onConsole([&](Console& c) { c.write(Format("(5X,A70)"), {std::string_view(seventy)}); }); },
         "\n    " + seventy},
        // --- files ---
        {"file records not ended by CR LF, or an open record ended",
         [] {
             // The writer lives in the inner scope and is closed, so the file is complete on disk
             // before its bytes are read back.
             test::TempDir dir;
             {
                 TextWriter w((dir / "OUT.TXT").string());
                 w.write(Format("(A)"), {std::string_view("x")});
                 w.write(Format("(2A)"), {std::string_view("y"), std::string_view("z")});
                 // A record left open by the backslash is written without CR LF, and closing the
                 // writer does not add one, so the file ends in "open".
                 w.write(Format("(A\\)"), {std::string_view("open")});
                 w.close();
             }
             return fileBytes(dir / "OUT.TXT");
         },
         "x\r\nyz\r\nopen"},
        {"direct-access record n not at (n-1) x length, or values not little-endian",
         [] {
             // The record length is 52, and writing record 3 places it at offset (3-1) x 52 = 104,
             // which extends the image to 3 x 52 = 156 bytes.
             DirectImage f(52);
             RecordPacker p(52);
             // Packed fields take 4 + 4 + 4 + 8 = 20 bytes, the span shown. "AB" is padded with
             // blanks to 4, and -2, 1.5f and -2.0 appear least significant byte first.
             p.chars("AB", 4).i32(-2).f32(1.5f).f64(-2.0);
             f.write(3, p.bytes());
             const std::string all(f.bytes().begin(), f.bytes().end());
             return std::to_string(all.size()) + ": " + hex(std::string_view(all).substr(104, 20));
         },
         "156: 41 42 20 20 fe ff ff ff 00 00 c0 3f 00 00 00 00 00 00 00 c0"},
        {"an existing image replaced instead of written over, or fields not read back",
         [] {
             // Starts from an image of three 70-byte records filled with 0xAB, which is 171.
             DirectImage f(70, std::vector<std::uint8_t>(3 * 70, 0xAB));
             RecordPacker p(70);
             p.f64(0.125).i32(7).chars("ROAD", 12);
             // Record 2 covers bytes 70-139. The check shows the size stays 210, and the first and
             // last bytes keep 171, so the neighbouring records were not touched.
             f.write(2, p.bytes());
             // Reads the fields back in the order they were packed: an 8-byte real, a 4-byte
             // integer, then 12 characters with "ROAD" padded by blanks.
             RecordUnpacker u(std::span<const std::uint8_t>(f.bytes()).subspan(70, 70));
             const double v = u.f64();
             const std::int32_t n = u.i32();
             return show(v) + " " + show(n) + " [" + u.chars(12) + "] " + std::to_string(f.bytes().size()) + " " +
                    std::to_string(f.bytes()[0]) + " " + std::to_string(f.bytes()[3 * 70 - 1]);
         },
         show(0.125) + " " + show(7) + " [ROAD        ] 210 171 171"},
    };
}

// Each row names the fault it catches.
TEST(Records, FixedFormatRules) {
    // EXPECT instead of ASSERT, so one failing row does not hide the rows after it; the trace
    // names the row.
    for (const Case& c : recordCases()) {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(c.run(), c.expected);
    }
}

// F output against the C library's exact decimal rounding (printf's %.*f,
// ties to even on the binary value) with the number rules applied: catches a
// fast path that rounds a value near a half-way point on the wrong side.
// An Fw.d field by printf's exact rounding with the number rules applied.
std::string printfField(double value, int width, int decimals) {
    // With the decimals used here the buffer holds the full %f text of any finite double, whose
    // integer part has at most 309 digits.
    char b[512];
    // Formats the magnitude so the sign can be decided after rounding, not from the input.
    std::snprintf(b, sizeof b, "%.*f", decimals, std::fabs(value));
    std::string text = b;
    // The Fw.d rule writes no zero before the point: "0.500" becomes ".500".
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    // A minus is added only if a digit other than zero survives rounding, so -0.001 at two
    // decimals gives ".00" without a sign.
    if (value < 0 && text.find_first_not_of("0.") != std::string::npos) text = "-" + text;
    const auto w = static_cast<std::size_t>(width);
    // Too long means the whole field becomes asterisks, e.g. -12345.5 at F7.1 is "-12345.5", 8
    // characters, giving "*******". Otherwise the text is right-justified with blanks.
    return text.size() > w ? std::string(w, '*') : std::string(w - text.size(), ' ') + text;
}

TEST(Records, FOutputAgreesWithPrintf) {
    const auto reference = printfField;
    // A fixed seed makes every run check the same values, so a failure can be reproduced.
    std::mt19937_64 rng(20240613u);
    std::uniform_real_distribution<double> exponent(-6.0, 9.0);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        // The decimals cycle through 1 to 4 while the width stays 14.
        const int decimals = 1 + i % 4;
        // Magnitudes run from a millionth to a thousand million, and every third value is
        // negative.
        double value = std::pow(10.0, exponent(rng)) * (i % 3 == 0 ? -1.0 : 1.0);
        if (i % 2 == 0) value = static_cast<double>(static_cast<float>(value));  // single values widened
        // Every fifth value sits on, or one unit beside, a half-way point of its decimals.
        if (i % 5 == 0) {
            const double scale = std::pow(10.0, decimals);
            // The half-way point above the value at this many decimals, e.g. 2.673 at 2 decimals:
            // floor(267.3) = 267, giving 267.5 / 100, the double nearest 2.675.
            const double tie = (std::floor(value * scale) + 0.5) / scale;
            // When i % 3 is 1 the tie itself is used; otherwise the value is one unit beside it,
            // toward zero for odd i and upward for even i.
            value = i % 3 == 1 ? tie : std::nextafter(tie, i % 2 ? 0.0 : 1e300);
        }
        // Hex-float output shows the exact binary value on failure, which decimal text could round
        // away.
        ASSERT_EQ(formatReal(value, 14, decimals), reference(value, 14, decimals)) << std::hexfloat << value;
        ++checked;
    }
    // ASSERT_EQ leaves the test at the first mismatch, so this count reaches 200000 only if every
    // value agreed.
    EXPECT_EQ(checked, 200000);

    // The same through a format, which writes most fields straight into
    // their columns: every width and number of decimals the listing uses and
    // more, values from a millionth to beyond the widest field, single and
    // double, either sign, and rounding across a power of ten.
    std::uniform_int_distribution<int> pickWidth(4, 24), pickDecimals(1, 9);
    for (int i = 0; i < 200000; ++i) {
        const int width = pickWidth(rng), decimals = pickDecimals(rng);
        double value = std::pow(10.0, exponent(rng)) * (i % 3 == 0 ? -1.0 : 1.0);
        if (i % 2 == 0) value = static_cast<double>(static_cast<float>(value));
        // A quarter of the last decimal unit below a power of ten, so rounding carries into an
        // extra digit. For example, i % 9 = 3 with 2 decimals gives 999.9975, which should print
        // as 1000.00.
        if (i % 7 == 0) value = (i % 2 ? 1.0 : -1.0) * (std::pow(10.0, i % 9) - std::pow(10.0, -decimals) / 4.0);
        // -10^-d / 4 rounds to zero, and the reference writes it with no minus.
        if (i % 11 == 0) value = i % 2 ? 0.0 : -std::pow(10.0, -decimals) / 4.0;  // no sign on a zero
        const std::string format = "(F" + std::to_string(width) + "." + std::to_string(decimals) + ")";
        // A single field with no carriage control, so the only record is the field itself and can
        // be compared directly.
        ASSERT_EQ(writeWith(format, {value}), reference(value, width, decimals)) << format << " " << std::hexfloat << value;
    }
}

// A line laid out once and filled field by field (the listing's detail
// lines) against printf's rounding and against the format writer itself:
// catches a field at the wrong column, a sign or point lost, a field that
// overflows into its neighbour, or a rounding of its own.
TEST(Records, LaidOutLinesAgreeWithPrintfAndTheFormatWriter) {
    std::mt19937_64 rng(20261218u);
    std::uniform_real_distribution<double> exponent(-6.0, 9.0);
    // Widths down to 2 and zero decimals go beyond the range printf is checked on, because the
    // format writer is the reference for the whole line.
    std::uniform_int_distribution<int> pickWidth(2, 24), pickDecimals(0, 10);
    for (int i = 0; i < 100000; ++i) {
        const int width = pickWidth(rng), decimals = pickDecimals(rng);
        double value = std::pow(10.0, exponent(rng)) * (i % 3 == 0 ? -1.0 : 1.0);
        if (i % 2 == 0) value = static_cast<double>(static_cast<float>(value));
        if (i % 5 == 0) {  // on, or one unit beside, a half-way point
            const double scale = std::pow(10.0, decimals);
            const double tie = (std::floor(value * scale) + 0.5) / scale;
            value = i % 3 == 1 ? tie : std::nextafter(tie, i % 2 ? 0.0 : 1e300);
        }
        if (i % 11 == 0) value = i % 2 ? 0.0 : -std::pow(10.0, -decimals) / 4.0;  // no sign on a zero
        const std::string field = "F" + std::to_string(width) + "." + std::to_string(decimals);
        // The field sits between fixed columns: a blank, three text columns and a bar on the left,
        // and a bar and a three-column integer on the right.
        const Format format("(1X,A3,'|'," + field + ",'|',I3)");
        const FixedLineLayout layout(format);
        // The line starts with "<" so the check also shows that append adds behind existing text
        // instead of overwriting it.
        std::string line = "<";
        FixedLineLayout::Line fill = layout.append(line);
        // Fields are filled in the format's order: the A3, then the F field, then the I3.
        fill.text("AB");
        fill.real(value);
        fill.integer(i % 1000);
        fill.finish();
        // The format writer's record for the same items is the reference for the whole line.
        const std::string expected = writeWith("(1X,A3,'|'," + field + ",'|',I3)", {std::string_view("AB"), value, i % 1000});
        ASSERT_EQ(line, "<" + expected) << field << " " << std::hexfloat << value;
        // printf's %.0f writes no decimal point, so printfField is compared only when there are
        // decimals.
        if (decimals >= 1) {
            // The field starts at offset 6: "<" at 0, the 1X blank at 1, A3 at 2-4 and the bar at
            // 5.
            ASSERT_EQ(line.substr(6, static_cast<std::size_t>(width)), printfField(value, width, decimals))
                << field << " " << std::hexfloat << value;
        }
    }
}

TEST(Records, LaidOutLineEdges) {
    // Lays out the format, fills one fresh line through the callback and finishes it, returning
    // only the text.
    auto lay = [](const std::string& spec, const std::function<void(FixedLineLayout::Line&)>& fill) {
        const FixedLineLayout layout{Format(spec)};
        std::string line;
        FixedLineLayout::Line l = layout.append(line);
        fill(l);
        l.finish();
        return line;
    };
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Row {
        const char* what;
        std::string got, expected;
    };
    const Row rows[] = {
        {"a minus that fills the field", lay("(F4.2)", [](auto& l) { l.real(-0.05); }), "-.05"},
        {"a minus with no room", lay("(F4.2)", [](auto& l) { l.real(-1.05); }), "****"},
        {"room for the decimals but not the minus", lay("(F3.2)", [](auto& l) { l.real(-0.05); }), "***"},
        {"no room for the point and decimals", lay("(F2.2)", [](auto& l) { l.real(0.05); }), "**"},
        {"rounding up across a power of ten", lay("(F5.1)", [](auto& l) { l.real(999.96); }), "*****"},
        {"a tie goes to the even neighbour", lay("(F5.2,F5.2)", [](auto& l) { l.real(0.125); l.real(0.375); }), "  .12  .38"},
        {"no number fits no field", lay("(F6.2,F6.2,F6.2)", [&](auto& l) { l.real(nan); l.real(-inf); l.real(1e300); }),
         std::string(18, '*')},
        {"an integer too wide", lay("(I2,I4)", [](auto& l) { l.integer(100); l.integer(-42); }), "** -42"},
        {"text cut, and right-justified", lay("(A3,A5)", [](auto& l) { l.text("ABCD"); l.text("AB"); }), "ABC   AB"},
        {"names kept to the left", lay("(A5,'-',A3,A2)", [](auto& l) { l.paddedText("AB"); l.paddedText("ABCD"); l.paddedText(""); }),
         "AB   -ABC  "},
        {"literals and blanks between the fields", lay("(2X,'@',F4.1,' x',F4.1,2X)", [](auto& l) { l.real(2.0); l.real(1.5); }),
         "  @ 2.0 x 1.5  "},
    };
    // Each row's description is printed with a failure, so the rows after it are still checked.
    for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;

    // A wrong call is a fault of the program, named with the format.
    const FixedLineLayout layout{Format("(A2,F5.1)")};
    std::string line;
    // The first field is A2, so a real in its place throws logic_error.
    FixedLineLayout::Line wrongKind = layout.append(line);
    EXPECT_THROW(wrongKind.real(1.0), std::logic_error);
    // Each append starts a new filling of the same line string; the text it holds after a throw is
    // not checked.
    FixedLineLayout::Line tooFew = layout.append(line);
    tooFew.text("AB");
    // F5.1 was never filled, so finishing throws.
    EXPECT_THROW(tooFew.finish(), std::logic_error);
    FixedLineLayout::Line tooMany = layout.append(line);
    tooMany.text("AB");
    tooMany.real(1.0);
    // The format has only two fields, so a third value throws.
    EXPECT_THROW(tooMany.real(2.0), std::logic_error);
    // The test expects a slash, which would need a second record, to be refused when the layout is
    // built.
    EXPECT_THROW(FixedLineLayout{Format("(F5.1/F5.1)")}, std::invalid_argument);
    // An A with no width has no fixed column span, and the test expects it refused at
    // construction.
    EXPECT_THROW(FixedLineLayout{Format("(A,F5.1)")}, std::invalid_argument);
}

// F input against the C library's correctly rounded strtod and strtof of
// the field's digits: catches a fast reading of plain fields that rounds a
// value to a neighbouring real.
TEST(Records, FInputAgreesWithStrtod) {
    // A small fixed seed, with pick giving an integer from 0 to n-1.
    std::mt19937_64 rng(7u);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
    for (int i = 0; i < 100000; ++i) {
        // Widths 3 to 15 and decimals 0 to 9.
        const int width = 3 + pick(13);
        const int decimals = pick(10);
        // Leading blanks, a sign, digits (some blank), perhaps a point, trailing blanks.
        std::string field(static_cast<std::size_t>(pick(3)), ' ');
        // A sign is added one time in four, plus or minus equally.
        if (pick(4) == 0) field += pick(2) ? '-' : '+';
        const int digits = pick(width);
        // The point goes before digit k when k equals point; point equal to digits puts it behind
        // all of them, and -1 means no point.
        const int point = pick(2) ? pick(digits + 1) : -1;
        // One field in three starts with runs of zeros, which gives small values with many
        // decimals after the implied point.
        const int zeros = pick(3) == 0 ? pick(digits + 1) : 0;  // small values: many decimals, few digits
        for (int k = 0; k < digits; ++k) {
            if (k == point) field += '.';
            // After the leading zeros, one digit in eight is a blank.
            field += k < zeros ? '0' : pick(8) == 0 ? ' ' : static_cast<char>('0' + pick(10));
        }
        if (point == digits) field += '.';
        // Pads with blanks to the width, or cuts the field when blanks, sign, digits and point run
        // past it, e.g. width 3 with two blanks, a sign and two digits.
        field.resize(static_cast<std::size_t>(width), ' ');
        // The number rules by hand: leading blanks skipped, other blanks are
        // zeros, the last d digits are decimals when there is no point.
        std::string text = field.substr(std::min(field.find_first_not_of(' '), field.size()));
        for (char& c : text)
            if (c == ' ') c = '0';
        // If no digit is present, a lone point is skipped; an empty text or a bare sign gets a
        // '0', so "-" is read as -0.
        if (text.find_first_of("0123456789") == std::string::npos) {
            if (text.find('.') != std::string::npos) continue;  // a lone point: no number
            text += '0';
        }
        // Typed in free form without a point: the blanks around the value are
        // nothing, the digits the whole number.
        std::string typed = text;
        if (field.find('.') == std::string::npos) {
            const std::size_t last = field.find_last_not_of(' ');
            // Trims blanks at both ends. For an all-blank field, last is npos and last + 1 wraps
            // to zero, giving an empty string that then gets a '0'.
            typed = field.substr(0, last + 1).substr(std::min(field.find_first_not_of(' '), last + 1));
            for (char& c : typed)
                if (c == ' ') c = '0';
            if (typed.find_first_of("0123456789") == std::string::npos) typed += '0';
        }
        // Implied decimals as an exponent: "15   " at d=2 becomes "15000e-2", which is 150, while
        // typed stays "15", which is 15.
        if (text.find('.') == std::string::npos) text += "e-" + std::to_string(decimals);
        SCOPED_TRACE("[" + field + "] d=" + std::to_string(decimals));
        const std::optional<float> single = parseRealFieldSingle(field, decimals);
        const std::optional<double> real = parseRealField(field, decimals);
        // Every field built here must read as a number under both parsers, because lone points
        // were skipped.
        ASSERT_TRUE(single && real);
        // strtof rounds the decimal text once, straight to float, so a value rounded to double
        // first and then to float would differ here.
        EXPECT_EQ(show(*single), show(std::strtof(text.c_str(), nullptr)));
        EXPECT_EQ(show(*real), show(std::strtod(text.c_str(), nullptr)));
        // The same field read by a format, under both number rules.
        const std::string format = "(F" + std::to_string(width) + "." + std::to_string(decimals) + ")";
        float readSingle = 0.0f;
        double readDouble = 0.0;
        for (const NumberRules rules : {NumberRules::Fixed, NumberRules::AsTyped}) {
            const std::string& expected = rules == NumberRules::Fixed ? text : typed;
            // The same field twice: the first read takes one record into the single real, the
            // second takes the next into the double.
            TextReader reader = TextReader::fromText("T.DAT", field + "\r\n" + field + "\r\n");
            ASSERT_TRUE(readFormatted(reader, Format(format), {InItem::real(readSingle)}, rules));
            ASSERT_TRUE(readFormatted(reader, Format(format), {InItem::real(readDouble)}, rules));
            EXPECT_EQ(show(readSingle), show(std::strtof(expected.c_str(), nullptr)));
            EXPECT_EQ(show(readDouble), show(std::strtod(expected.c_str(), nullptr)));
        }
    }
}

// Flushes of the console: a prompt left unshown while the console waits for
// its answer, or a flush for every progress line where nobody watches them.
TEST(Records, ConsoleFlushesBeforeWaitingAndPerRecordOnlyWhenAsked) {
    // An ostream flush calls the buffer's sync, so this counts the flushes the console makes.
    struct CountingBuffer : std::stringbuf {
        int syncs = 0;
        int sync() override {
            ++syncs;
            return std::stringbuf::sync();
        }
    };
    const Format progress("(1H+,'  Pipe Line  =   ',A5,' - ',A5)");
    for (const bool eachRecord : {false, true}) {
        SCOPED_TRACE(eachRecord ? "flush each record" : "buffered");
        CountingBuffer shown;
        std::ostream out(&shown);
        std::istringstream in("NET.DAT\n");
        // The third argument asks for a flush after every record.
        Console console(in, out, eachRecord);
        for (int pipe = 0; pipe < 3; ++pipe) console.write(progress, {std::string_view("A0001"), std::string_view("A0002")});
        // Buffered output is not flushed by progress records, and per-record flushing gives one
        // flush for each of the three.
        EXPECT_EQ(shown.syncs, eachRecord ? 3 : 0);
        console.write(Format("(A\\)"), {std::string_view(" INPUT FILE NAME = ")});
        const int beforeAnswer = shown.syncs;
        // The answer comes back without its line end.
        EXPECT_EQ(console.readLine(), std::optional<std::string>("NET.DAT"));
        EXPECT_EQ(shown.syncs - beforeAnswer, 1) << "the prompt is flushed before the answer is read";
        // Each progress record starts with "\r". The open prompt gets "\n" from its blank control
        // and nothing behind it.
        EXPECT_EQ(shown.str(), "\r  Pipe Line  =   A0001 - A0002\r  Pipe Line  =   A0001 - A0002\r  Pipe Line  =   A0001 - A0002"
                               "\nINPUT FILE NAME = ");
    }
    // Any stream but the program's standard output is flushed record by record.
    CountingBuffer shown;
    std::ostream out(&shown);
    std::istringstream in;
    // The two-argument console on a string stream flushes per record, so a single progress record
    // causes one sync.
    Console console(in, out);
    console.write(progress, {std::string_view("A0001"), std::string_view("A0002")});
    EXPECT_EQ(shown.syncs, 1);
}

}  // namespace
}  // namespace talm
