#include "conversion/network_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "diagnostics/errors.h"
#include "diagnostics/message_table.h"
#include "records/record_text.h"

namespace talm {

namespace {

constexpr int kLineColumns = 100;   // CLINE: columns of an input line that are seen
constexpr int kRecordColumns = 121; // CREC: positions of the record being built (1..120 used)
constexpr int kFieldCount = 16;     // positional fields 1..7, control fields 8..16
constexpr int kFirstControlField = 8;
constexpr int kShortRecordColumns = 52;  // CREC positions 1..52: fields 1 to 7
constexpr int kControlColumns = 68;      // CREC positions 53..120: fields 8 to 16
constexpr int kLastTokenStart = 98;      // a token beginning in column 99 or 100 is not taken
constexpr int kContinuationSkippedField = 5;  // ground level at the start node: not given in continuation form
constexpr int kFinalNodeField = 2;            // fields 1 and 2: start and final node
constexpr int kRoadField = 7;                 // field 7: the road name
constexpr std::size_t kNodeColumns = 5;       // a node name keeps five characters
constexpr std::string_view kPartEndRecord = "ENDPT";
constexpr std::string_view kFileEndRecord = "ENDFL";
constexpr char kBlank = ' ';
constexpr unsigned char kFirstLeadByte = 0x81;  // code page 949: bytes from here on begin a two-byte character
constexpr char kTab = '\t';
constexpr char kContinuationMark = '-';
constexpr char kControlMark = 'B';  // column 53 of a record that carries control fields
constexpr std::string_view kPartWord = "PART";
constexpr std::string_view kControlLetters = "HLVSOTDBC";  // fields 8 to 16 in this order

// IEND(k): last record position of field k; IEND(0) = 0.
constexpr std::array<std::int16_t, kFieldCount + 1> IEND = {0,  5,  10, 18, 26, 33,  40,  52,  58,
                                                             64, 74, 84, 92, 100, 106, 114, 120};

const Format kPartMarkFormat("(A1)");
const Format kPartEndFormat("(5HENDPT)");
const Format kFileEndFormat("(5HENDFL)");

// Node names of a part as kept, each with the name as typed and its input
// line. The key of a name is a number made of its length and its bytes
// (names keep at most five characters); the table is open-addressed and
// emptied for a new part by a new generation.
class KeptNames {
public:
    struct Entry {
        std::uint64_t key = 0;
        std::string_view typed;  // in the input file's text, held while the file is converted
        int line = 0;
        std::uint32_t generation = 0;  // the part's generation while the entry belongs to it
    };

    static std::uint64_t key(std::string_view name) {
        std::uint64_t k = name.size();
        for (const char c : name) k = (k << 8) | static_cast<unsigned char>(c);
        return k;
    }

    void clear() {
        ++generation_;
        count_ = 0;
    }

    // The entry of `key`: the one held, or a new one with `typed` and `line`;
    // true when it is new.
    std::pair<const Entry*, bool> tryAdd(std::uint64_t key, std::string_view typed, int line) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        Entry* e = find(key);
        if (e->generation == generation_) return {e, false};
        *e = Entry{key, typed, line, generation_};
        ++count_;
        return {e, true};
    }

private:
    static constexpr std::size_t kFirstSize = 8192;  // slots: a part of 3000 pipes never grows the table
    std::vector<Entry> slots_;
    std::size_t count_ = 0;
    std::uint32_t generation_ = 1;

    // The slot of `key`, or the free slot where it belongs.
    Entry* find(std::uint64_t key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (slots_[i].generation == generation_ && slots_[i].key != key) i = (i + 1) & mask;
        return &slots_[i];
    }

    void grow() {
        std::vector<Entry> old(std::max(kFirstSize, 2 * slots_.size()));
        old.swap(slots_);
        for (const Entry& e : old)
            if (e.generation == generation_) *find(e.key) = e;
    }
};

// One input line as read with "(100A1)", and whether anything stands behind column 100.
struct InputLine {
    std::string_view text;    // the line in the input file's text
    std::string CLINE;        // columns 1..100, blanks beyond the end of the line
    int columns = 0;          // columns of CLINE that the line had
    bool overflows = false;   // non-blank characters beyond column 100
    int lineNumber = 0;       // line of the input file
};

class Conversion {
public:
    Conversion(TextReader& input, ConversionResult& result, ConversionListener* listener)
        : input_(input),
          listener_(listener),
          lookAtTokens_(listener != nullptr && listener->wantsLineFindings()),
          result_(result) {
        clearRecord();
    }

    void run() {
        // About one converted record per input line.
        result_.inputLine.reserve(input_.recordCount() + 1);
        try {
            convert();
        } catch (...) {
            result_.converted = out_.take();  // what was converted before the line at fault
            throw;
        }
        result_.converted = out_.take();
    }

private:
    void convert() {
        // Finding the first part: every line before it is skipped.
        InputLine line;  // reused from line to line
        while (true) {
            if (!readLine(line)) return partNotFound();
            if (isPartLine(line.CLINE)) break;
        }
        if (listener_ != nullptr) listener_->firstPartFound();
        takeNetworkLine(line);
        if (!startPart(line)) return partNotFound(line.lineNumber);

        while (true) {
            if (!readLine(line)) return finish();
            takeNetworkLine(line);
            if (isPartLine(line.CLINE)) {
                emit(kPartEndFormat, {}, line.lineNumber);
                NPSEEN = 1;
                if (!startPart(line)) return partNotFound(line.lineNumber);
                continue;
            }
            convertPipeLine(line);  // the line is not looked at again
        }
    }

    TextReader& input_;
    ConversionListener* listener_;
    bool lookAtTokens_;  // the listener wants the lines that look mistyped
    RecordText out_;  // the converted input while it is written
    std::string CREC;
    std::string record_;  // the converted record being written
    char PMARK = kBlank;
    std::int16_t NPSEEN = 0;
    int partsStarted_ = 0;  // part lines with their mark met so far
    ConversionResult& result_;

    // Writes one record of the converted file, coming from input line `line`.
    void emit(const Format& format, std::span<const OutItem> items, int line) {
        out_.write(format, items);
        result_.inputLine.push_back(line);
    }

    // Node names of the part, as kept (five characters), with the name as
    // typed and its input line: two typed names kept alike would join.
    KeptNames nodeNames_;

    // Reads the next input line into `line` as "(100A1)" reads it: its
    // first 100 columns, blanks beyond its end; false at the end of the file.
    bool readLine(InputLine& line) {
        const std::optional<std::string_view> raw = input_.nextRecord();
        if (!raw) return false;
        line.lineNumber = input_.recordNumber();
        line.text = *raw;
        // CLINE keeps its 100 columns from line to line: the line is copied over them, blanks behind it.
        line.CLINE.resize(kLineColumns);
        const std::size_t columns = raw->copy(line.CLINE.data(), kLineColumns);
        std::memset(line.CLINE.data() + columns, kBlank, kLineColumns - columns);
        line.columns = static_cast<int>(columns);
        line.overflows = raw->size() > static_cast<std::size_t>(kLineColumns) &&
                         raw->substr(kLineColumns).find_first_not_of(" \t") != std::string_view::npos;
        return true;
    }

    // A line of the network: tabs count as blanks, and nothing may stand beyond column 100.
    void takeNetworkLine(InputLine& line) {
        // Only the columns the line had can hold a tab.
        const std::span<char> columns(line.CLINE.data(), static_cast<std::size_t>(line.columns));
        if (std::string_view(columns.data(), columns.size()).find(kTab) != std::string_view::npos)
            std::replace(columns.begin(), columns.end(), kTab, kBlank);
        if (line.overflows) {
            const std::string where = "    Error !! Line " + std::to_string(line.lineNumber) + " of " + input_.name() +
                                      " has data beyond column 100.";
            throw RunStop(Diagnostic()
                              .bell()
                              .line({where})
                              .line({"    Only columns 1 to 100 are read: shorten the line or split the values."})
                              .atRecord(line.lineNumber));
        }
    }

    static bool isPartLine(const std::string& line) { return line.compare(0, kPartWord.size(), kPartWord) == 0; }

    // Takes the part mark from columns 5..100 of a part line and writes the
    // part-mark record; false when the line holds no mark.
    bool startPart(const InputLine& line) {
        const std::size_t at = line.CLINE.find_first_not_of(kBlank, kPartWord.size());
        if (at == std::string::npos) return false;
        ++partsStarted_;
        PMARK = line.CLINE[at];
        result_.partFound = true;
        result_.lastPart = PMARK;
        nodeNames_.clear();
        const OutItem mark[] = {std::string_view(&PMARK, 1)};
        emit(kPartMarkFormat, mark, line.lineNumber);
        return true;
    }

    void clearRecord() { CREC.assign(kRecordColumns + 1, kBlank); }  // index 0 unused: positions from 1

    // Column of the next non-blank character at or after column i (1-based); 0 if none.
    // Only the columns the line had are looked at: the rest are blanks.
    static int nextNonBlank(const InputLine& line, int i) {
        for (; i <= line.columns; ++i)
            if (line.CLINE[static_cast<std::size_t>(i - 1)] != kBlank) return i;
        return 0;
    }

    // Converts the line in place: the dash and the continuation mark are blanked.
    void convertPipeLine(InputLine& line) {
        std::string& CLINE = line.CLINE;
        const int lineNumber = line.lineNumber;
        int I = nextNonBlank(line, 1);
        if (I == 0) return;  // a blank line is skipped
        int KF = 1;
        std::int16_t KCONT = 0;
        if (CLINE[static_cast<std::size_t>(I - 1)] == kContinuationMark) {
            KF = 2;
            KCONT = 1;
            CLINE[static_cast<std::size_t>(I - 1)] = kBlank;
            I = nextNonBlank(line, I);
            if (I == 0) return;  // nothing behind the "-"
        } else {
            // The first "-" of the line separates the start and the final node.
            const std::size_t dash = CLINE.find(kContinuationMark);
            if (dash != std::string::npos) CLINE[dash] = kBlank;
        }

        while (true) {
            const int tokenStart = I;
            copyToken(line, I, KF);
            if (lookAtTokens_)
                lookAtToken(std::string_view(CLINE).substr(static_cast<std::size_t>(tokenStart - 1),
                                                          static_cast<std::size_t>(I - tokenStart)),
                            KF, lineNumber);
            // The token as typed: the line's own bytes (only blanks were changed in CLINE).
            if (KF <= kFinalNodeField)
                checkNodeName(line.text.substr(static_cast<std::size_t>(tokenStart - 1),
                                               static_cast<std::size_t>(I - tokenStart)),
                              KF, lineNumber);
            ++KF;
            if (KCONT == 1 && KF == kContinuationSkippedField) ++KF;
            I = nextNonBlank(line, I);
            if (I == 0 || I > kLastTokenStart) break;
            if (KF < kFirstControlField) continue;
            const char letter = CLINE[static_cast<std::size_t>(I - 1)];
            const std::size_t which = kControlLetters.find(letter);
            if (which == std::string_view::npos) undefinedControlSign(letter, lineNumber);
            KF = kFirstControlField + static_cast<int>(which);
            ++I;  // the letter is passed over
        }
        writeRecord(KF, lineNumber);
        clearRecord();
    }

    // A number with a comma in it (the record's reading ends the number at
    // the comma and reads every later field from the wrong columns), or a
    // road name that is a number: told to the listener.
    void lookAtToken(std::string_view token, int KF, int lineNumber) {
        LineFinding finding;
        if (KF == kRoadField) {
            if (!isNumber(token)) return;
            finding.kind = LineFinding::Kind::RoadIsNumber;
        } else if (KF > kFinalNodeField) {
            if (!hasComma(token)) return;
            finding.kind = LineFinding::Kind::CommaInNumber;
        } else {
            return;
        }
        finding.line = lineNumber;
        finding.part = partsStarted_;
        finding.field = KF;
        finding.token = token;
        listener_->lineFinding(finding);
    }

    // Whether a token (a few characters: a loop, not a library call) holds a comma.
    static bool hasComma(std::string_view token) {
        for (const char c : token)
            if (c == ',') return true;
        return false;
    }

    // A sign, digits and at most one decimal point, with a digit.
    static bool isNumber(std::string_view token) {
        if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);
        bool digit = false, point = false;
        for (const char c : token) {
            if (c >= '0' && c <= '9') digit = true;
            else if (c == '.' && !point) point = true;
            else return false;
        }
        return digit;
    }

    // Copies the token at column I into field KF; a token longer than the
    // field loses its rest. Leaves I at the blank behind the token (or past column 100).
    void copyToken(const InputLine& line, int& I, int KF) {
        const std::string& CLINE = line.CLINE;
        const int first = I;
        while (I <= line.columns && CLINE[static_cast<std::size_t>(I - 1)] != kBlank) ++I;
        const int p = IEND[static_cast<std::size_t>(KF - 1)] + 1;
        const int room = IEND[static_cast<std::size_t>(KF)] - p + 1;
        const std::string_view token(CLINE.data() + (first - 1), static_cast<std::size_t>(I - first));
        if (token.size() <= static_cast<std::size_t>(room)) {
            std::memcpy(CREC.data() + p, token.data(), token.size());
            return;
        }
        // A token cut to its field is cut before a double-byte character
        // that would not fit whole, and that column is left blank.
        const std::size_t kept = wholeCharacters(token, static_cast<std::size_t>(room));
        std::memcpy(CREC.data() + p, token.data(), kept);
        std::memset(CREC.data() + p + static_cast<int>(kept), kBlank, static_cast<std::size_t>(room) - kept);
    }

    // The bytes of the first `room` bytes of `text` that hold whole code
    // page 949 characters: a lead byte (0x81 and above) takes its trail byte with it.
    static std::size_t wholeCharacters(std::string_view text, std::size_t room) {
        std::size_t at = 0;
        while (at < room) {
            const std::size_t size = static_cast<unsigned char>(text[at]) >= kFirstLeadByte ? 2 : 1;
            if (at + size > room) break;
            at += size;
        }
        return at;
    }

    // A node name that ends parts in the converted file ("ENDPT", "ENDFL")
    // would end the part there; two typed names that become the same five
    // characters would join separate lines into one chain.
    void checkNodeName(std::string_view typed, int KF, int lineNumber) {
        const std::string_view kept = std::string_view(CREC).substr(
            static_cast<std::size_t>(IEND[static_cast<std::size_t>(KF - 1)] + 1), kNodeColumns);
        if (kept == kPartEndRecord || kept == kFileEndRecord)
            refuseNode(lineNumber, {"    Error !! Line " + std::to_string(lineNumber) + " of " + input_.name() + ": node " +
                            std::string(typed) + " is read as " + std::string(kept) + ", the end of a part.",
                        "    Rename the node: no node name may begin with ENDPT or ENDFL."});
        const std::string_view name = kept.substr(0, kept.find_last_not_of(kBlank) + 1);
        const auto [seen, added] = nodeNames_.tryAdd(KeptNames::key(name), typed, lineNumber);
        if (added || seen->typed == typed) return;
        refuseNode(lineNumber, {"    Error !! Nodes " + std::string(seen->typed) + " (line " + std::to_string(seen->line) +
                        ") and " + std::string(typed) + " (line " + std::to_string(lineNumber) + ") of part " +
                        std::string(1, PMARK) + " of " + input_.name(),
                    "    are both " + std::string(name) + ": node names keep their first 5 characters only.",
                    "    Rename the nodes so that they differ within their first 5 characters."});
    }

    [[noreturn]] void refuseNode(int lineNumber, std::initializer_list<std::string> lines) {
        Diagnostic d;
        d.bell();
        for (const std::string& line : lines) d.line({line});
        throw RunStop(d.atRecord(lineNumber));
    }

    // Short record (fields 1 to 7) unless a control field was given: CREC
    // positions 1-52, or positions 1-52, the mark "B" and positions 53-120.
    void writeRecord(int KF, int lineNumber) {
        const std::string_view positions(CREC);
        record_.assign(positions.substr(1, kShortRecordColumns));
        if (KF > kFirstControlField) {
            record_ += kControlMark;
            record_.append(positions.substr(kShortRecordColumns + 1, kControlColumns));
        }
        out_.writeRecord(record_);
        result_.inputLine.push_back(lineNumber);
    }

    [[noreturn]] void undefinedControlSign(char letter, int lineNumber) {
        throw RunStop(Diagnostic()
                          .bell()
                          .line({"  "})
                          .line({kLineControlSign, std::string_view(&letter, 1)})
                          .explainedBy(kMsgControlSign)
                          .atRecord(lineNumber));
    }

    // End of the input: the file-end record closes the last part.
    void finish() { emit(kFileEndFormat, {}, 0); }

    // A part line without its mark at `lineNumber` (0: no part line at all).
    void partNotFound(int lineNumber = 0) {
        if (NPSEEN == 1) {
            result_.partWithoutMarkLine = lineNumber;
            return finish();
        }
        result_.noPart = true;
        throw RunStop(Diagnostic().line({" "}).line({kLinePartNotFound}).atRecord(lineNumber));
    }
};

}  // namespace

void convertNetwork(TextReader& input, ConversionResult& result, ConversionListener* listener) {
    Conversion(input, result, listener).run();
}

}  // namespace talm
