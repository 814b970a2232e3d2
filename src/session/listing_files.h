// The design listing and the length summary of a run as files: written part
// by part from the results model under temporary names, and put in place
// under their own names only when the run has ended with a part listed, so
// that a stopped or failed run never leaves a cut file that looks complete,
// nor empties the files of an earlier run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "files/pending_output.h"
#include "report/listing.h"
#include "results/results_model.h"

namespace talm {

enum class OutputEncoding {
    Cp949,  // the layout of record
    Utf8,   // every record the same text in UTF-8
};

struct ListingOptions {
    OutputEncoding encoding = OutputEncoding::Cp949;
    bool printerCodes = true;  // the printer's page-control records in the listing
    // The listing's file buffer (0: the stream's own). The command line
    // gives a large one; the dialogue keeps the stream's own, so that a
    // listing that cannot be written stops it where it always has.
    std::size_t listingBufferBytes = 0;
};

class ListingFiles {
public:
    // Creates both files under temporary names beside `listingPath` and
    // `summaryPath`. Throws RecordError (Create).
    ListingFiles(const std::string& listingPath, const std::string& summaryPath, const ListingOptions& options);

    // The pages of a designed part; `actualVelocities` selects the
    // 307-column layout. A failed write throws RecordError naming the file
    // by its own name.
    // With `laidOut`, the part's detail lines laid out ahead (layOutDetailLines).
    void writeListing(const PartResult& part, bool actualVelocities, const LaidOutLines* laidOut = nullptr);
    // The part's block of the length summary.
    void writeSummary(const PartResult& part);

    // Ends both files: put in place under their names when `keep`, else
    // removed (the files of that name stay as they were). Throws RecordError.
    void finish(bool keep);

    const std::string& listingPath() const { return listing_->path(); }
    const std::string& summaryPath() const { return summary_->path(); }

private:
    std::unique_ptr<PendingOutput> listing_;
    std::unique_ptr<PendingOutput> summary_;
};

}  // namespace talm
