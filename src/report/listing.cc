#include "report/listing.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

#include "records/format.h"
#include "report/headings.h"
#include "results/detail_row.h"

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

// Items of the longest detail line (a box culvert in the actual-velocity report).
constexpr std::size_t kMostDetailItems = 33;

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

}  // namespace

void writeListing(TextWriter& listing, Console& console, const DesignParams& params, const SizeTable& sizes,
                  const PipeTable& pipes, std::int32_t NPIPE, char PART, RecordStore<ResultRecord>& results) {
    const std::string_view partMark(&PART, 1);
    console.list({"  Writing  Part ", partMark, " ..."});

    const bool actualVelocity = params.IRPT == kActualVelocityReport;
    Pages pages(listing, params.IRPT, NPIPE);
    pages.startPart();

    std::array<OutItem, kMostDetailItems> items;
    for (std::int32_t I = 1; I <= NPIPE; ++I) {
        pages.beforeLine(I);
        const ResultRecord result = results.read(I);

        const std::int32_t ISZ = pipes.ISIZE[I];
        const bool circular = sizes.NBAR[ISZ] == 0;
        const DetailRow row = detailRow(params, sizes, pipes, I, result);

        // The items of the line, in a fixed array reused from line to line.
        std::size_t count = 0;
        const auto add = [&](std::initializer_list<OutItem> more) {
            for (const OutItem& item : more) items[count++] = item;
        };
        add({std::string_view(result.ROAD), partMark, std::string_view(pipes.STNUM[I]),
             std::string_view(pipes.FNNUM[I]), pipes.AREA[I], result.OCTL, pipes.SAREA[I], pipes.PLEN[I],
             pipes.TIN[I], pipes.TFLOW[I], row.TCON, result.CAVG, result.Q1});
        if (circular)
            add({sizes.WIDTH[ISZ]});
        else
            add({sizes.NBAR[ISZ], sizes.WIDTH[ISZ], sizes.HEIGHT[ISZ]});
        add({sizes.SECA[ISZ], result.RINT});
        if (actualVelocity)
            add({result.VACT, result.VFULL, row.QMAX, row.QCAP});
        else
            add({result.VFULL, row.QCAP});
        add({pipes.GLST[I], pipes.GLFN[I], row.GSLPM, row.SLPM, pipes.CRST[I], pipes.CRFN[I], row.INVS, row.INVE,
             row.COVS, row.COVE, result.DROP});

        const Format& line = actualVelocity ? (circular ? kDetailLineCircularActual : kDetailLineBoxActual)
                                            : (circular ? kDetailLineCircular : kDetailLineBox);
        listing.write(line, std::span<const OutItem>(items.data(), count));
        pages.afterLine(I);
    }
}

}  // namespace talm
