#include "report/listing.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

#include "records/fixed_line.h"
#include "records/format.h"
#include "report/headings.h"

namespace talm {

namespace {

// Detail lines: circular pipe and box culvert, for the actual-velocity report
// (307 columns) and for the full-flow report (287 columns).
const Format kDetailLineCircularActual(
    "(6X,A12,1X,A1,1X,A5,'- ',A5,8(F9.2,1X),F9.3,1X,F14.2,            1X,F9.3,1X,F9.2,4(1X,F9.3),2(1X,F9.2),"
    "2(1X,F9.3),                 7(1X,F9.2))");
const Format kDetailLineBoxActual(
    "(6X,A12,1X,A1,1X,A5,'- ',A5,8(F9.2,1X),F9.3,1X,I2,'@',F4.1     ,' x',F4.1,2X,F9.3,1X,F9.2,4(1X,F9.3),"
    "2(1X,F9.2),2(1X,F9.3),            7(1X,F9.2))");
const Format kDetailLineCircular(
    "(6X,A12,1X,A1,1X,A5,'- ',A5,8(F9.2,1X),F9.3,1X,F14.2,           1X,F9.3,1X,F9.2,2(1X,F9.3),2(1X,F9.2),"
    "2(1X,F9.3),                 7(1X,F9.2))");
const Format kDetailLineBox(
    "(6X,A12,1X,A1,1X,A5,'- ',A5,8(F9.2,1X),F9.3,1X,I2,'@',F4.1     ,' x',F4.1,2X,F9.3,1X,F9.2,2(1X,F9.3),"
    "2(1X,F9.2),2(1X,F9.3),            7(1X,F9.2))");

constexpr std::string_view kLineEnd = "\r\n";

// Page control of the listing: a first page of a part carries 33 detail
// lines and every later page 34; the last pipe of the part never opens a
// page of its own but is printed on the full page instead.
class Pages {
public:
    static constexpr std::int32_t kNewPageAt = 34;   // the line counted to this opens a new page
    static constexpr std::int32_t kEndPageAt = 33;   // the line counted to this closes its page

    Pages(TextWriter& listing, std::int32_t IRPT, std::int32_t NPIPE)
        : listing_(listing), IRPT_(IRPT), NPIPE_(NPIPE) {}

    void startPart() { openPage(); }

    // Before the detail line of pipe I.
    void beforeLine(std::int32_t I) {
        LINES_ = LINES_ + 1;
        if (LINES_ >= kNewPageAt && I != NPIPE_) openPage();
    }

    // After the detail line of pipe I.
    void afterLine(std::int32_t I) {
        if (I == NPIPE_ || (LINES_ >= kEndPageAt && I + 1 != NPIPE_)) endPage(listing_);
    }

private:
    void openPage() {
        NEWPAG(listing_, LINES_);
        TITLE(listing_, IRPT_);
    }

    TextWriter& listing_;
    std::int32_t IRPT_;
    std::int32_t NPIPE_;
    std::int32_t LINES_ = 0;  // detail lines of the current page
};

// The detail line of a pipe, laid out in the columns of its format: the
// items of the line filled in straight from the results model, in the
// format's order (the names as the input holds them, left in their columns).
class DetailLine {
public:
    DetailLine(const PartResult& part, bool actualVelocities) : part_(part), actualVelocities_(actualVelocities) {}

    // Appends the line of pipe I and its CR LF to `out`.
    void append(std::int32_t I, std::string& out) const {
        const PipeResult& p = part_.pipes[static_cast<std::size_t>(I - 1)];
        const Section& s = p.section;
        FixedLineLayout::Line line = layout(s).append(out);
        line.paddedText(p.road.recorded);
        line.text(std::string_view(&part_.mark, 1));
        line.paddedText(p.startNode.recorded);
        line.paddedText(p.finalNode.recorded);
        for (const double v : {static_cast<double>(p.ownArea), static_cast<double>(p.externalArea),
                               static_cast<double>(p.cumulativeArea), static_cast<double>(p.length),
                               static_cast<double>(p.inletTime), static_cast<double>(p.flowTime), p.concentrationTime,
                               static_cast<double>(p.runoffCoefficient), p.designFlow})
            line.real(v);
        if (s.circular()) {
            line.real(static_cast<double>(s.width));
        } else {
            line.integer(s.cells);
            line.real(static_cast<double>(s.width));
            line.real(static_cast<double>(s.height));
        }
        line.real(static_cast<double>(s.flowArea));
        line.real(p.rainfallIntensity);
        if (actualVelocities_) {
            for (const double v : {p.velocity, p.fullVelocity, p.greatestFlow, p.fullCapacity}) line.real(v);
        } else {
            line.real(p.fullVelocity);
            line.real(p.fullCapacity);
        }
        for (const double v : {static_cast<double>(p.groundStart), static_cast<double>(p.groundEnd),
                               p.groundSlopePerMille, p.slopePerMille, static_cast<double>(p.crownStart),
                               static_cast<double>(p.crownEnd), static_cast<double>(p.invertStart),
                               static_cast<double>(p.invertEnd), static_cast<double>(p.coverStart),
                               static_cast<double>(p.coverEnd), static_cast<double>(p.drop)})
            line.real(v);
        line.finish();
        out.append(kLineEnd);
    }

    // The bytes of the longest line of this layout, with its CR LF.
    std::size_t longest() const {
        const Layouts& l = layouts();
        return (actualVelocities_ ? std::max(l.circularActual.width(), l.boxActual.width())
                                  : std::max(l.circular.width(), l.box.width())) +
               kLineEnd.size();
    }

private:
    struct Layouts {
        FixedLineLayout circularActual{kDetailLineCircularActual}, boxActual{kDetailLineBoxActual},
            circular{kDetailLineCircular}, box{kDetailLineBox};
    };
    static const Layouts& layouts() {
        static const Layouts l;
        return l;
    }
    const FixedLineLayout& layout(const Section& s) const {
        const Layouts& l = layouts();
        return actualVelocities_ ? (s.circular() ? l.circularActual : l.boxActual) : (s.circular() ? l.circular : l.box);
    }

    const PartResult& part_;
    bool actualVelocities_;
};

}  // namespace

void writeListing(TextWriter& listing, const PartResult& part, bool actualVelocities, const LaidOutLines* laidOut) {
    const std::int32_t NPIPE = static_cast<std::int32_t>(part.pipes.size());
    if (laidOut != nullptr && (laidOut->actualVelocities != actualVelocities ||
                               laidOut->ends.size() != static_cast<std::size_t>(NPIPE)))
        laidOut = nullptr;
    Pages pages(listing, actualVelocities ? kActualVelocityReport : 0, NPIPE);
    pages.startPart();

    DetailLine line(part, actualVelocities);
    std::string scratch;
    std::size_t from = 0;
    for (std::int32_t I = 1; I <= NPIPE; ++I) {
        pages.beforeLine(I);
        if (laidOut != nullptr) {
            const std::size_t to = laidOut->ends[static_cast<std::size_t>(I - 1)];
            listing.writeLaidOut(std::string_view(laidOut->bytes).substr(from, to - from));
            from = to;
        } else {
            scratch.clear();
            line.append(I, scratch);
            listing.writeLaidOut(scratch);
        }
        pages.afterLine(I);
    }
}

LaidOutLines layOutDetailLines(const PartResult& part, bool actualVelocities) {
    LaidOutLines lines;
    lines.actualVelocities = actualVelocities;
    const std::int32_t NPIPE = static_cast<std::int32_t>(part.pipes.size());
    lines.ends.reserve(static_cast<std::size_t>(NPIPE));
    DetailLine line(part, actualVelocities);
    lines.bytes.reserve(static_cast<std::size_t>(NPIPE) * line.longest());
    for (std::int32_t I = 1; I <= NPIPE; ++I) {
        line.append(I, lines.bytes);
        lines.ends.push_back(lines.bytes.size());
    }
    return lines;
}

}  // namespace talm
