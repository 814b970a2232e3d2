#include "driver/talm.h"

#include <cstdio>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>

#include "conversion/readda.h"
#include "design/design_pass.h"
#include "diagnostics/errors.h"
#include "diagnostics/massg.h"
#include "driver/banner.h"
#include "header/header_reader.h"
#include "network/part_reader.h"
#include "network/record_stores.h"
#include "records/console.h"
#include "records/text_file.h"
#include "report/listing.h"
#include "report/summary.h"

namespace talm {

namespace {

constexpr std::size_t kFileNameLength = 12;  // FNAME holds 12 characters
constexpr int kBaseNameMax = 8;              // DOS base names: at most 8 characters
const Format kPromptFormat("(A\\)");
constexpr const char* kFileNamePrompt = " INPUT FILE NAME = ";

// Everything one run holds open; destroying it closes every file and keeps it.
class Run {
public:
    Run(std::istream& in, std::ostream& out, const RunOptions& options) : console_(in, out) {
        messages_ = openMessageFile(options.messageFileCandidates);  // unit 10; a missing file is ignored
    }

    int execute() {
        try {
            START(console_);
            if (!OPENIF()) return stop(kExitStopped);
            try {
                readHeader(*input_, params_, sizes_);
            } catch (const PartError& e) {
                char answer = ' ';
                errorProcedure(console_, messagesOrNull(), e, MORE_, answer);
                return stop(kExitStopped);
            }
            READDA(*input_, kConvertedFileName, console_);
            input_.reset();  // the user's input file is closed, kept
            input_.emplace(TextReader::open(kConvertedFileName));
            return cycle();
        } catch (const RunStop& e) {
            showRunStop(console_, messagesOrNull(), e);
            return stop(kExitStopped);
        } catch (const RecordError& e) {
            console_.writeRecord(std::string(" ") + e.what());
            return stop(kExitStopped);
        } catch (const std::exception& e) {
            // A fault of the program itself: say so, keep the work files for a report.
            console_.writeRecord(std::string(" Internal error of TALM: ") + e.what() +
                                 "; the work files are kept. Please report this with the input file.");
            return stop(kExitStopped);
        }
    }

private:
    Console console_;
    std::optional<TextReader> messages_;
    std::optional<TextReader> input_;  // unit 1: the input file, then the converted work file
    std::optional<TextWriter> listing_;
    std::optional<TextWriter> summary_;
    std::unique_ptr<DirectRecordFile<ControlRecord>> controls_;
    std::unique_ptr<DirectRecordFile<ResultRecord>> results_;
    DesignParams params_;
    SizeTable sizes_;
    std::unique_ptr<PipeTable> pipes_ = std::make_unique<PipeTable>();
    DesignState state_;
    std::int32_t NPIPE_ = 0;
    char PART_ = ' ';
    std::int32_t MORE_ = 0;

    TextReader* messagesOrNull() { return messages_ ? &*messages_ : nullptr; }

    int stop(int status) {
        console_.showStop();
        return status;
    }

    // OPENIF: banner, file-name prompt, opening of units 1, 3 and 20.
    bool OPENIF() {
        HEADER(console_);
        std::string FNAME;
        int LBASE = 0;
        while (true) {
            console_.write(kPromptFormat, {std::string_view(kFileNamePrompt)});
            auto line = console_.readLine();
            if (!line) return false;
            FNAME = *line;
            FNAME.resize(kFileNameLength, ' ');
            LBASE = baseNameLength(FNAME);
            if (LBASE > 0) break;
            console_.list({"  The file name must begin with a base name, not with \".\" or a blank."});
        }
        std::string name = FNAME.substr(0, FNAME.find_last_not_of(' ') + 1);
        input_.emplace(TextReader::open(name));
        const std::string base = FNAME.substr(0, static_cast<std::size_t>(LBASE));
        listing_.emplace(base + ".OUT");
        summary_.emplace(base + ".SRT");
        return true;
    }

    // One cycle per part, until the part read last was the last one.
    int cycle() {
        while (true) {
            controls_.reset();  // opening a unit that is still open closes it first, keeping the file
            controls_ = std::make_unique<DirectRecordFile<ControlRecord>>(kControlFileName);
            READF(*input_, *controls_, *pipes_, console_, NPIPE_, PART_, MORE_, params_.CDEF);
            pipes_->SUMLEN.fill(0.0f);
            console_.list({"  Total data count    ", NPIPE_});
            console_.list({" "});
            results_.reset();
            results_ = std::make_unique<DirectRecordFile<ResultRecord>>(kResultFileName);
            try {
                designPart(params_, sizes_, *pipes_, NPIPE_, *controls_, *results_, console_, state_);
            } catch (const PartError& e) {
                state_.IPASS = 0;
                if (errorProcedure(console_, messagesOrNull(), e, MORE_, PART_) == AfterError::NextPart) continue;
                return stop(kExitStopped);
            }
            writeListing(*listing_, console_, params_, sizes_, *pipes_, NPIPE_, PART_, *results_);
            controls_->close(false);
            results_->close(false);
            controls_.reset();
            results_.reset();
            console_.list({" "});
            writeSummary(*summary_, sizes_, *pipes_);
            if (MORE_ != 1) break;
        }
        input_.reset();
        std::remove(kConvertedFileName);
        // Closing writes what is still buffered: a listing or summary that
        // cannot be written must not end as a normal run.
        listing_->close();
        summary_->close();
        return stop(kExitNormal);
    }
};

}  // namespace

int baseNameLength(const std::string& FNAME) {
    for (int i = 1; i <= kBaseNameMax; ++i) {
        const char c = static_cast<std::size_t>(i) <= FNAME.size() ? FNAME[static_cast<std::size_t>(i - 1)] : ' ';
        if (c == '.' || c == ' ') return i - 1;
    }
    return kBaseNameMax;
}

int TALM(std::istream& in, std::ostream& out, const RunOptions& options) {
    Run run(in, out, options);
    return run.execute();
}

}  // namespace talm
