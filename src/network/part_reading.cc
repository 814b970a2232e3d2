#include "network/part_reading.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/errors.h"
#include "diagnostics/message_table.h"

namespace talm {

namespace {

const Format kPartMarkFormat("(A1)");
const Format kPipeFormat("(2A5,2F8.2,2F7.2,A12,A1)");
const Format kControlFormat("(53X,2F6.2,2F10.7,2F8.2,F6.3,F8.3,F6.3)");
const Format kNodesFormat("(2A5)");
const Format kEndMarkFormat("(A5)");

constexpr std::string_view kPartEnd = "ENDPT";
constexpr std::string_view kFileEnd = "ENDFL";
constexpr char kControlMark = 'B';
const std::string kBlankNode(kNodeLength, ' ');


// BRATHE: appends every other pipe ending at the start node of K to the
// upstream chain of K that begins with J, in increasing index.
// `endingAtStart`: all pipes of the part whose final node is the start node
// of K, in increasing index.
void BRATHE(PipeTable& pipes, std::int32_t J, std::int32_t K, std::span<const std::int32_t> endingAtStart) {
    std::int32_t LAST = J;
    for (const std::int32_t L : endingAtStart) {
        if (L == J) continue;
        pipes.LINK(3, LAST) = L;
        pipes.LINK(2, L) = K;
        LAST = L;
    }
}


// The lines of a stop: the bell, then the message lines.
class StopRecords {
public:
    StopRecords() { diagnostic_.bell(); }
    StopRecords& add(std::initializer_list<std::string_view> items) {
        diagnostic_.line(items);
        return *this;
    }
    // `record`: the converted record at fault, 0 for none.
    [[noreturn]] void stop(int message, int record = 0) {
        throw RunStop(diagnostic_.explainedBy(message).atRecord(record));
    }

private:
    Diagnostic diagnostic_;
};

// The values of one pipe record while it is read.
struct PipeRecord {
    std::string STNUM, FNNUM;
    float AREA = 0.0f, PLEN = 0.0f, GLST = 0.0f, GLFN = 0.0f;
    std::string ROAD, MARK;
};

class PartReader {
public:
    PartReader(TextReader& converted, RecordStore<ControlRecord>& controls, PipeTable& pipes,
               PartReadingListener* listener, float CDEF)
        : in_(converted), controls_(controls), pipes_(pipes), listener_(listener), CDEF_(CDEF) {}

    void read(std::int32_t& NPIPE, char& PART, std::int32_t& MORE) {
        pipes_.clearLinks();
        NPIPE = 1;
        MORE = 1;
        std::string mark;
        if (!in_.read(kPartMarkFormat, {InItem::chars(mark, 1)})) {
            StopRecords()
                .add({"    Error !! No part left in the converted file ", std::string_view(in_.name())})
                .add({"    The converted file must end with ENDFL; convert the input again."})
                .stop(0);
        }
        PART = mark[0];
        part_ = PART;
        markRecord_ = in_.recordNumber();
        if (listener_ != nullptr) listener_->partStarted(PART);
        readPipes(NPIPE, MORE);
        buildTree(NPIPE);
        checkAndListOutlets(NPIPE);
        if (listener_ != nullptr) listener_->outletsCounted(pipes_.NOUT);
    }

private:
    TextReader& in_;
    RecordStore<ControlRecord>& controls_;
    PipeTable& pipes_;
    PartReadingListener* listener_;
    float CDEF_;
    char part_ = ' ';
    int markRecord_ = 0;  // record of the part mark; pipe n is record markRecord_ + n

    int recordOfPipe(std::int32_t n) const { return markRecord_ + n; }

    std::string partText() const { return std::string(1, part_); }

    void readPipes(std::int32_t& NPIPE, std::int32_t& MORE) {
        PipeRecord r;  // every item is read anew for each pipe; its texts keep their room
        while (true) {
            const int n = NPIPE;
            const ReadResult got =
                in_.read(kPipeFormat, {InItem::chars(r.STNUM, kNodeLength), InItem::chars(r.FNNUM, kNodeLength),
                                       InItem::real(r.AREA), InItem::real(r.PLEN), InItem::real(r.GLST),
                                       InItem::real(r.GLFN), InItem::chars(r.ROAD, kRoadLength),
                                       InItem::chars(r.MARK, 1)},
                        NumberRules::AsTyped);
            if (got.status == ReadStatus::EndOfFile) {
                StopRecords()
                    .add({"    Error !! The converted file ends inside part ", std::string_view(partText())})
                    .add({"    (no ENDPT or ENDFL record); convert the input again."})
                    .stop(0);
            }
            if (got.status == ReadStatus::BadField) dataInputMissing();

            if (r.STNUM == kPartEnd || r.STNUM == kFileEnd) {
                if (r.STNUM == kFileEnd || lastPartFollows()) MORE = 0;
                NPIPE = n - 1;
                return;
            }
            if (n > kMaxPipes) {
                StopRecords()
                    .add({"    Error !! Part ", std::string_view(partText()), " has more than ",
                          std::string_view(std::to_string(kMaxPipes)), " pipes."})
                    .add({"    Split the part into parts of at most ", std::string_view(std::to_string(kMaxPipes)),
                          " pipes."})
                    .stop(0, recordOfPipe(n));
            }

            if (r.STNUM == kBlankNode) {
                if (n == 1)
                    StopRecords()
                        .add({kLineStartNotFound, std::string_view(r.FNNUM)})
                        .stop(kMsgStartNotFound, recordOfPipe(n));
                r.STNUM = pipes_.FNNUM[n - 1];
                r.GLST = pipes_.GLFN[n - 1];
            }
            pipes_.STNUM[n] = r.STNUM;
            pipes_.FNNUM[n] = r.FNNUM;
            pipes_.AREA[n] = r.AREA;
            pipes_.PLEN[n] = r.PLEN;
            pipes_.GLST[n] = r.GLST;
            pipes_.GLFN[n] = r.GLFN;

            ControlRecord c;
            c.ROAD = r.ROAD;
            float CCTL = 0.0f;
            if (r.MARK[0] == kControlMark) {
                in_.backspace();
                const ReadResult again =
                    in_.read(kControlFormat, {InItem::real(c.HCTL), InItem::real(c.LCTL), InItem::real(c.VCTL),
                                              InItem::real(c.SCTL), InItem::real(c.OCTL), InItem::real(c.TCTL),
                                              InItem::real(c.DCTL), InItem::real(c.BCTL), InItem::real(CCTL)},
                            NumberRules::AsTyped);
                if (!again) dataInputMissing();
                pipes_.AREA[n] = c.OCTL + pipes_.AREA[n];  // single-precision sum
            }

            // Runoff-weighted area, with the external area included.
            const double coefficient = CCTL == 0.0f ? static_cast<double>(CDEF_) : static_cast<double>(CCTL);
            pipes_.CAREA[n] = static_cast<float>(static_cast<double>(pipes_.AREA[n]) * coefficient);

            if (c.HCTL != 0.0f && c.LCTL != 0.0f)
                StopRecords()
                    .add({kLineControlInvalid, std::string_view(pipes_.FNNUM[n])})
                    .stop(kMsgControlSign, recordOfPipe(n));
            if (c.DCTL != 0.0f && c.BCTL != 0.0f)
                StopRecords()
                    .add({kLineControlInvalid, std::string_view(pipes_.FNNUM[n])})
                    .stop(kMsgControlDB, recordOfPipe(n));
            if (!(pipes_.PLEN[n] > 0.0f)) {
                StopRecords()
                    .add({"    Error !! Pipe length is not positive ", std::string_view(pipes_.STNUM[n]), " - ",
                          std::string_view(pipes_.FNNUM[n])})
                    .add({"    Give the length in m, with a decimal point (columns 19-26)."})
                    .stop(0, recordOfPipe(n));
            }
            if (c.SCTL < 0.0) {
                StopRecords()
                    .add({"    Error !! Controll S is below zero ", std::string_view(pipes_.STNUM[n]), " - ",
                          std::string_view(pipes_.FNNUM[n])})
                    .add({"    Give the slope S as a positive fraction, or leave it out."})
                    .stop(0, recordOfPipe(n));
            }

            // Areas and times below zero would be designed as negative flows, or
            // give no number at all under the square-root intensity formula.
            if (r.AREA < 0.0f) refuseBelowZero(n, "Area", "Give the catchment area in ha as zero or more.");
            if (c.OCTL < 0.0f) refuseBelowZero(n, "Controll O", "Give the external area O in ha as zero or more.");
            if (pipes_.CAREA[n] < 0.0f)
                refuseBelowZero(n, "Runoff coefficient", "Give C, or the header's C default, as zero or more.");
            if (c.TCTL < 0.0f) refuseBelowZero(n, "Controll T", "Give the inlet time T in min as zero or more.");

            controls_.write(n, c);
            NPIPE = n + 1;
        }
    }

    [[noreturn]] void refuseBelowZero(int n, const char* what, const char* advice) {
        StopRecords()
            .add({"    Error !! ", what, " is below zero ", std::string_view(pipes_.STNUM[n]), " - ",
                  std::string_view(pipes_.FNNUM[n])})
            .add({"    ", advice})
            .stop(0, recordOfPipe(n));
    }

    // "ENDPT" right before "ENDFL" (or before the end of the file): no part follows.
    bool lastPartFollows() {
        std::string next;
        const ReadResult peek = in_.read(kEndMarkFormat, {InItem::chars(next, kNodeLength)});
        if (peek.status == ReadStatus::EndOfFile) return true;
        in_.backspace();
        return next == kFileEnd;
    }

    // The record just read cannot be read: its two node numbers name it.
    [[noreturn]] void dataInputMissing() {
        in_.backspace();
        std::string STNUM, FNNUM;
        in_.read(kNodesFormat, {InItem::chars(STNUM, kNodeLength), InItem::chars(FNNUM, kNodeLength)});
        StopRecords()
            .add({kLineDataMissing, std::string_view(STNUM), " - ", std::string_view(FNNUM)})
            .stop(kMsgDataMissing, in_.recordNumber());
    }

    // Pipes by node: the pipes whose final (or start) node is a given node,
    // in increasing index; the searches below look a node up instead of
    // scanning all pipes for every pipe. An open-addressed table keyed by a
    // number made of the node name's bytes gives each node its run of pipes
    // in one list, where they stand in increasing index.
    class NodeIndex {
    public:
        NodeIndex(const OneBased<std::string, kMaxPipes>& nodes, std::int32_t NPIPE) {
            const auto count = static_cast<std::size_t>(std::max(NPIPE, 0));
            std::size_t size = kSmallestTable;
            while (size < 2 * count) size *= 2;  // at most half full
            slots_.assign(size, Slot{});
            // The pipes counted per node, then each node given its place in the list.
            std::vector<std::size_t> slotOfPipe(count);
            for (std::int32_t L = 1; L <= NPIPE; ++L) {
                const std::uint64_t k = key(nodes[L]);
                const std::size_t at = find(k);
                slots_[at].key = k;
                ++slots_[at].count;
                slotOfPipe[static_cast<std::size_t>(L - 1)] = at;
            }
            std::uint32_t first = 0;
            for (Slot& slot : slots_) {
                slot.first = first;
                first += slot.count;
                slot.count = 0;
            }
            pipes_.resize(count);
            for (std::int32_t L = 1; L <= NPIPE; ++L) {
                Slot& slot = slots_[slotOfPipe[static_cast<std::size_t>(L - 1)]];
                pipes_[slot.first + slot.count++] = L;
            }
        }
        // The pipes at `node`, in increasing index; none when no pipe is there.
        std::span<const std::int32_t> at(std::string_view node) const {
            const Slot& slot = slots_[find(key(node))];
            return std::span<const std::int32_t>(pipes_).subspan(slot.first, slot.count);
        }

    private:
        static constexpr std::size_t kLongestKeyedName = 7;  // bytes: one more byte holds the length
        static_assert(kNodeLength <= kLongestKeyedName);
        static constexpr std::uint64_t kNoNode = ~std::uint64_t{0};  // no key has all bits set
        static constexpr std::size_t kSmallestTable = 16;
        // The length, then the bytes: two names have the same key only when they are the same.
        static std::uint64_t key(std::string_view name) {
            if (name.size() > kLongestKeyedName) throw std::logic_error("node name longer than an index key holds");
            std::uint64_t k = name.size();
            for (const char c : name) k = (k << 8) | static_cast<unsigned char>(c);
            return k;
        }
        struct Slot {
            std::uint64_t key = kNoNode;
            std::uint32_t first = 0;  // the node's pipes: pipes_[first], ... count of them
            std::uint32_t count = 0;
        };
        // The slot of key `k`, or the empty slot where it belongs.
        std::size_t find(std::uint64_t k) const {
            const std::size_t mask = slots_.size() - 1;
            std::size_t at = static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 32) & mask;
            while (slots_[at].key != k && slots_[at].key != kNoNode) at = (at + 1) & mask;
            return at;
        }
        std::vector<Slot> slots_;
        std::vector<std::int32_t> pipes_;
    };

    void buildTree(std::int32_t NPIPE) {
        if (listener_ != nullptr) listener_->treeStarted();
        const NodeIndex endingAt(pipes_.FNNUM, NPIPE);
        for (int K = 1; K <= NPIPE; ++K) {
            const std::span<const std::int32_t> upstream = endingAt.at(pipes_.STNUM[K]);
            if (upstream.empty()) continue;  // a head pipe
            // The nearest following pipe ending at K's start node, else the
            // nearest preceding one; K itself is not searched.
            const auto after = std::upper_bound(upstream.begin(), upstream.end(), K);
            std::int32_t J = 0;
            if (after != upstream.end()) {
                J = *after;
            } else {
                auto before = std::lower_bound(upstream.begin(), upstream.end(), K);
                if (before == upstream.begin()) continue;  // only K itself ends there
                J = *std::prev(before);
            }
            pipes_.LINK(1, K) = J;
            pipes_.LINK(2, J) = K;
            BRATHE(pipes_, J, K, upstream);
        }
    }

    void checkAndListOutlets(std::int32_t NPIPE) {
        pipes_.NOUT = 0;
        int outlets = 0;
        const NodeIndex startingAt(pipes_.STNUM, NPIPE);
        for (int K = 1; K <= NPIPE; ++K) {
            const std::string& S = pipes_.STNUM[K];
            if (S == pipes_.FNNUM[K]) {
                StopRecords()
                    .add({"  ", kLineStartEqualsFinal})
                    .add({"  ", std::string_view(S), " = ", std::string_view(S)})
                    .stop(kMsgStartEqualsFinal, recordOfPipe(K));
            }
            const std::span<const std::int32_t> sameStart = startingAt.at(S);  // K among them
            const auto next = std::upper_bound(sameStart.begin(), sameStart.end(), K);
            if (next != sameStart.end()) {
                const std::int32_t J = *next;  // the first later pipe with the same start node
                StopRecords()
                    .add({"  ", kLineStartDouble})
                    .add({"  ", std::string_view(S), " - ", std::string_view(pipes_.FNNUM[K]), "   ",
                          std::string_view(pipes_.STNUM[J]), " - ", std::string_view(pipes_.FNNUM[J])})
                    .stop(kMsgStartDouble, recordOfPipe(J));
            }
            if (pipes_.LINK(2, K) == 0) {
                ++outlets;
                if (outlets <= kMaxOutlets) pipes_.OUTLET[outlets] = K;
            }
        }
        if (outlets > kMaxOutlets) {
            StopRecords()
                .add({"    Error !! Part ", std::string_view(partText()), " has ",
                      std::string_view(std::to_string(outlets)), " outlets, more than ",
                      std::string_view(std::to_string(kMaxOutlets)), "."})
                .add({"    Split the part into parts of at most ", std::string_view(std::to_string(kMaxOutlets)),
                      " outlets."})
                .stop(0);
        }
        pipes_.NOUT = outlets;
        checkEveryPipeReached(NPIPE);
    }

    // Every pipe must lie in the tree of an outlet; pipes in a closed loop, or
    // draining only into one, would never be designed.
    void checkEveryPipeReached(std::int32_t NPIPE) {
        std::vector<bool> reached(static_cast<std::size_t>(NPIPE) + 1, false);
        std::vector<int> pending;
        for (int o = 1; o <= pipes_.NOUT; ++o) {
            pending.push_back(pipes_.OUTLET[o]);
            while (!pending.empty()) {
                const int k = pending.back();
                pending.pop_back();
                if (reached[static_cast<std::size_t>(k)]) continue;
                reached[static_cast<std::size_t>(k)] = true;
                for (int up = pipes_.LINK(1, k); up != 0 && !reached[static_cast<std::size_t>(up)];
                     up = pipes_.LINK(3, up))
                    pending.push_back(up);
            }
        }
        for (int K = 1; K <= NPIPE; ++K) {
            if (reached[static_cast<std::size_t>(K)]) continue;
            const std::vector<int> loop = loopBelow(K, NPIPE);
            if (loop.empty()) {
                StopRecords()
                    .add({"    Error !! Pipe ", std::string_view(pipes_.STNUM[K]), " - ",
                          std::string_view(pipes_.FNNUM[K]), " drains to no outlet of part ",
                          std::string_view(partText())})
                    .add({"    (its pipes form a closed loop); correct the node numbers."})
                    .stop(0, recordOfPipe(K));
            }
            // The loop's own pipes are named, from its first pipe in the part on, downstream.
            std::string names;
            constexpr std::size_t kNamedMax = 6;
            for (std::size_t k = 0; k < loop.size() && k < kNamedMax; ++k)
                names += (k == 0 ? "" : ", ") + pipeName(loop[k]);
            if (loop.size() > kNamedMax) names += " and " + std::to_string(loop.size() - kNamedMax) + " more";
            StopRecords()
                .add({"    Error !! Pipes ", names, " of part ", std::string_view(partText()),
                      " form a closed loop:"})
                .add({"    no outlet drains them or the pipes above them; correct the node numbers."})
                .stop(0, recordOfPipe(loop.front()));
        }
    }

    // "START - FINAL" of pipe K, without the blanks behind the names.
    std::string pipeName(int K) const {
        const auto trimmed = [](const std::string& node) { return node.substr(0, node.find_last_not_of(' ') + 1); };
        return trimmed(pipes_.STNUM[K]) + " - " + trimmed(pipes_.FNNUM[K]);
    }

    // The closed loop that pipe K drains into (K itself, or a pipe below it),
    // from the loop's lowest pipe index on, in the order the water goes;
    // empty when the way down from K ends (at an outlet).
    std::vector<int> loopBelow(int K, std::int32_t NPIPE) const {
        std::vector<int> onWay(static_cast<std::size_t>(NPIPE) + 1, 0);  // position on the way down, from 1
        std::vector<int> way;
        for (int k = K; k != 0; k = pipes_.LINK(2, k)) {
            if (onWay[static_cast<std::size_t>(k)] != 0) {
                std::vector<int> loop(way.begin() + (onWay[static_cast<std::size_t>(k)] - 1), way.end());
                std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
                return loop;
            }
            way.push_back(k);
            onWay[static_cast<std::size_t>(k)] = static_cast<int>(way.size());
        }
        return {};
    }
};

}  // namespace

void readPart(TextReader& converted, RecordStore<ControlRecord>& controls, PipeTable& pipes,
              PartReadingListener* listener, std::int32_t& NPIPE, char& PART, std::int32_t& MORE, float CDEF) {
    PartReader(converted, controls, pipes, listener, CDEF).read(NPIPE, PART, MORE);
}

PartEndForeseen foreseePartEnd(const TextReader& converted, std::size_t mark) {
    // The node field as the pipe record and the end mark read it: the first
    // five columns, blanks beyond the record's end (so a shorter record is
    // neither mark).
    const auto nodeFieldIs = [&](std::size_t record, std::string_view endMark) {
        return converted.recordAt(record).substr(0, kNodeLength) == endMark;
    };
    const std::size_t records = converted.recordCount();
    for (std::size_t record = mark + 1; record < records; ++record) {
        if (nodeFieldIs(record, kFileEnd)) return {record + 1, false};
        if (nodeFieldIs(record, kPartEnd)) {
            const std::size_t next = record + 1;
            return {next, next < records && !nodeFieldIs(next, kFileEnd)};
        }
    }
    return {records, false};  // the records end inside the part
}

}  // namespace talm
