#include "session/listing_files.h"

#include "text/codec.h"
#include "report/headings.h"
#include "report/listing.h"
#include "report/summary.h"

namespace talm {

namespace {

void setRecordFilter(TextWriter& writer, const ListingOptions& options, bool listing) {
    const bool utf8 = options.encoding == OutputEncoding::Utf8;
    const bool noPrinterCodes = listing && !options.printerCodes;
    if (!utf8 && !noPrinterCodes) return;
    writer.setRecordFilter([utf8, noPrinterCodes](std::string& record) {
        if (noPrinterCodes && !withoutPrinterCodes(record)) return false;
        if (utf8) record = cp949ToUtf8SameColumns(record);
        return true;
    });
}

// `text` with every mention of the temporary name of `out` given as its own name.
std::string withFinalName(std::string text, const PendingOutput& out) {
    const std::string& temporary = out.temporaryPath();
    for (std::size_t at = text.find(temporary); at != std::string::npos; at = text.find(temporary, at + 1))
        text.replace(at, temporary.size(), out.path());
    return text;
}

// Runs `write`; a record-layer report of it names the file by its own name.
template <class Write>
void naming(const PendingOutput& out, Write write) {
    try {
        write();
    } catch (const RecordError& e) {
        throw RecordError(withFinalName(e.what(), out), e.fault(), withFinalName(e.file(), out), e.line(),
                          e.detail());
    }
}

}  // namespace

ListingFiles::ListingFiles(const std::string& listingPath, const std::string& summaryPath,
                           const ListingOptions& options)
    : listing_(std::make_unique<PendingOutput>(listingPath, options.listingBufferBytes)), summary_(std::make_unique<PendingOutput>(summaryPath)) {
    setRecordFilter(listing_->writer(), options, true);
    setRecordFilter(summary_->writer(), options, false);
}

void ListingFiles::writeListing(const PartResult& part, bool actualVelocities, const LaidOutLines* laidOut) {
    naming(*listing_, [&] { talm::writeListing(listing_->writer(), part, actualVelocities, laidOut); });
}

void ListingFiles::writeSummary(const PartResult& part) {
    naming(*summary_, [&] { talm::writeSummary(summary_->writer(), part); });
}

void ListingFiles::finish(bool keep) {
    if (!keep) {
        listing_->discard();
        summary_->discard();
        return;
    }
    naming(*listing_, [&] { listing_->close(); });
    naming(*summary_, [&] { summary_->close(); });
    naming(*listing_, [&] { listing_->commit(); });
    naming(*summary_, [&] { summary_->commit(); });
}

}  // namespace talm
