#include "cli/batch.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "cli/console_report.h"
#include "core/design_run.h"
#include "core/exit_status.h"
#include "files/same_file.h"
#include "geometry/network_geometry.h"
#include "outputs/write_exports.h"
#include "quantities/manhole_types.h"
#include "records/console.h"
#include "session/console_lines.h"
#include "session/input_file.h"
#include "session/listing_files.h"
#include "session/message_file.h"
#include "session/work_files.h"
#include "text/utf8_output.h"

namespace talm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kListingExtension = ".OUT";
constexpr const char* kSummaryExtension = ".SRT";
constexpr const char* kWorkFolderPattern = "talm.XXXXXX";  // mkdtemp replaces the X's
constexpr const char* kProgram = "talm";
// The listing goes out in pieces of this size: a listing of thousands of
// pipes in a few hundred writes.
constexpr std::size_t kListingBufferBytes = std::size_t{1} << 17;

// The outputs of one input.
struct InputPlan {
    std::string input;    // as named on the command line
    std::string listing;  // <folder>/<stem>.OUT
    std::string summary;  // <folder>/<stem>.SRT
    ExportPaths exports;  // the further files asked for
    // Further files the input's run reads, which no output may overwrite:
    // its ids file (NAME.ids.csv) and the GIS source it was imported from,
    // each with what it is ("the ids file", "the source").
    std::vector<std::pair<std::string, std::string>> reads;
};

// The file a path names, to compare the names of two outputs: absolute,
// with links and "." and ".." resolved as far as the path exists.
std::string fileKey(const std::string& path) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) key = fs::absolute(path, ec).lexically_normal();
    return key.string();
}

InputPlan planOf(const std::string& input, const BatchOptions& options) {
    const fs::path in(input);
    const fs::path folder = options.outputFolder.empty() ? in.parent_path() : fs::path(options.outputFolder);
    const std::string stem = in.stem().string();
    InputPlan plan{input, (folder / (stem + kListingExtension)).string(), (folder / (stem + kSummaryExtension)).string(),
                   exportPaths(options.exports, folder, stem), {}};
    plan.reads.push_back({networkGeometryPath(in).string(), "the ids file"});
    if (const auto at = options.sourcesOf.find(input); at != options.sourcesOf.end())
        for (const std::string& source : at->second) plan.reads.push_back({source, "the source"});
    return plan;
}

// A file one input writes, to find two inputs that write the same.
struct PlannedFile {
    std::string shown;  // as the user will see it named
    std::string key;    // the file it names (fileKey)
    bool listingOrSummary = false;
};

// The per-part or per-line files an input writes into a folder: every name
// there that begins with the prefix and ends with the extension.
struct PlannedFiles {
    std::string folderKey;  // the folder (fileKey)
    std::string prefix;     // "<stem>_"
    std::string extension;  // ".svg", ".inp"

    bool holds(const std::string& path) const {
        const fs::path p(path);
        const std::string name = p.filename().string();
        const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
        return fileKey(folder.string()) == folderKey && name.size() > prefix.size() + extension.size() &&
               name.starts_with(prefix) && name.ends_with(extension);
    }
};

std::vector<PlannedFiles> plannedFolders(const InputPlan& plan) {
    std::vector<PlannedFiles> folders;
    for (const auto& [folder, extension] : {std::pair{&plan.exports.svgFolder, ".svg"},
                                            std::pair{&plan.exports.swmmFolder, ".inp"},
                                            std::pair{&plan.exports.dxfFolder, ".dxf"}}) {
        if (folder->empty()) continue;
        folders.push_back({fileKey(folder->string()), plan.exports.stem + "_", extension});
    }
    return folders;
}

std::vector<PlannedFile> plannedFiles(const InputPlan& plan) {
    std::vector<PlannedFile> files = {{plan.listing, fileKey(plan.listing), true},
                                      {plan.summary, fileKey(plan.summary), true}};
    for (const fs::path& p : plannedFiles(plan.exports)) files.push_back({p.string(), fileKey(p.string())});
    // The per-part and per-line files of a folder all begin with the stem:
    // two inputs of one stem in one folder would overwrite each other's.
    for (const auto& [folder, extension] : {std::pair{&plan.exports.svgFolder, ".svg"},
                                            std::pair{&plan.exports.swmmFolder, ".inp"},
                                            std::pair{&plan.exports.dxfFolder, ".dxf"}}) {
        if (folder->empty()) continue;
        const std::string pattern = (*folder / (plan.exports.stem + "_*" + extension)).string();
        files.push_back({pattern, fileKey(pattern)});
    }
    return files;
}

// Two inputs writing one file, or an input overwritten by the outputs of
// any input: the message that refuses the batch, or empty.
std::string collision(const std::vector<InputPlan>& plans) {
    struct Writer {
        std::size_t input;
        bool listingOrSummary;
    };
    std::map<std::string, Writer> writer;  // file -> the input that writes it
    for (std::size_t i = 0; i < plans.size(); ++i) {
        for (const PlannedFile& out : plannedFiles(plans[i])) {
            const auto [at, added] = writer.emplace(out.key, Writer{i, out.listingOrSummary});
            if (added) continue;
            if (at->second.input == i) return plans[i].input + " would write " + out.shown + " twice";
            return plans[at->second.input].input + " and " + plans[i].input + " would both write " + out.shown;
        }
    }
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const auto at = writer.find(fileKey(plans[i].input));
        if (at == writer.end()) continue;
        // An input that is its own listing or summary: the run refuses it, as in the dialogue.
        if (at->second.input == i && at->second.listingOrSummary) continue;
        if (at->second.input == i) return "input " + plans[i].input + " would be overwritten by its own export";
        return "input " + plans[i].input + " would be overwritten by an output of " + plans[at->second.input].input;
    }
    // The ids file and the GIS source of an input.
    for (std::size_t i = 0; i < plans.size(); ++i) {
        for (const auto& [file, what] : plans[i].reads) {
            const auto at = writer.find(fileKey(file));
            if (at == writer.end()) continue;
            if (at->second.input == i)
                return what + " " + file + " of " + plans[i].input + " would be overwritten by its own output";
            return what + " " + file + " of " + plans[i].input + " would be overwritten by an output of " +
                   plans[at->second.input].input;
        }
    }
    // An input among the per-part files some input writes into a folder.
    for (std::size_t i = 0; i < plans.size(); ++i) {
        for (std::size_t j = 0; j < plans.size(); ++j) {
            for (const PlannedFiles& files : plannedFolders(plans[j])) {
                if (!files.holds(plans[i].input)) continue;
                if (i == j) return "input " + plans[i].input + " would be overwritten by its own export";
                return "input " + plans[i].input + " would be overwritten by an output of " + plans[j].input;
            }
        }
    }
    return {};
}

// The files an input's run wrote, for its console line: each single file by
// name, the files of an export folder as one pattern with their count.
std::vector<std::string> shownFiles(const InputPlan& plan, bool listingWritten, const std::vector<std::string>& exported) {
    std::vector<std::string> shown;
    if (listingWritten) shown = {plan.listing, plan.summary};
    std::vector<std::pair<std::string, int>> groups;  // pattern, files
    for (const std::string& file : exported) {
        const fs::path p(file);
        const std::string extension = p.extension().string();
        if (extension != ".svg" && extension != ".inp" && extension != ".dxf") {
            shown.push_back(file);
            continue;
        }
        const fs::path folder = p.parent_path() == "." ? fs::path() : p.parent_path();
        const std::string pattern = (folder / (plan.exports.stem + "_*" + extension)).string();
        auto at = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == pattern; });
        if (at == groups.end()) at = groups.insert(groups.end(), {pattern, 0});
        ++at->second;
    }
    for (const auto& [pattern, count] : groups)
        shown.push_back(pattern + " (" + std::to_string(count) + (count == 1 ? " file)" : " files)"));
    return shown;
}

// A private folder under TMPDIR for the work files an input's run leaves
// (with --keep-work, or after an internal fault). Throws std::system_error
// when it cannot be made.
std::string makeWorkFolder() {
    std::string pattern = (fs::absolute(fs::temp_directory_path()) / kWorkFolderPattern).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot create a work folder " + pattern);
    return pattern;
}

// Passes everything on to `target` and remembers whether the last
// character was a line end: the run's console leaves its last line open
// (the next record starts with its line feed).
class LineEndTracker : public std::streambuf {
public:
    explicit LineEndTracker(std::streambuf& target) : target_(target) {}
    bool lineOpen() const { return lineOpen_; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        lineOpen_ = traits_type::to_char_type(c) != '\n';
        return target_.sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n > 0) lineOpen_ = s[n - 1] != '\n';
        return target_.sputn(s, n);
    }
    int sync() override { return target_.pubsync(); }

private:
    std::streambuf& target_;
    bool lineOpen_ = false;
};

// What the command line does as one input's run goes: the progress bar,
// the errors on standard error, the run's lines with -v, the listing and
// summary, and the results kept for the exports.
class BatchEvents : public RunEvents {
public:
    BatchEvents(const BatchConsole& console, const BatchOptions& options, const std::string& input, ListingFiles& listing,
                WorkFiles& workFiles, const RunWork& work, Console* verbose, ExportWriters* exports)
        : console_(console),
          options_(options),
          bar_(console.err, console.errIsTerminal && options.verbosity == Verbosity::Normal, input),
          listing_(listing),
          workFiles_(workFiles),
          work_(work),
          verbose_(verbose),
          exports_(exports),
          input_(input) {
        if (verbose_ != nullptr) lines_.emplace(*verbose_);
    }

    void headerRead(const RunHeading& heading) override {
        actualVelocities_ = heading.basis.actualVelocities;
        if (exports_ != nullptr) exports_->begin(heading);
    }
    void conversionStarted() override {
        if (lines_) lines_->conversionStarted();
    }
    void partMarkMissing(const Diagnostic& notice) override {
        if (verbose_ != nullptr) showDiagnostic(*verbose_, notice);
        RunError e = runError(notice);
        e.text = "Part not find: a part line without its mark; no part after it is designed";
        e.details.clear();
        report(e);
    }
    void warning(const Warning& w) override {
        if (options_.verbosity == Verbosity::Quiet) return;
        bar_.clear();
        console_.err << warningLine(input_, part_, w, options_.encoding) << '\n';
    }
    void partReadingStarted(char part) override {
        part_ = part;
        workFiles_.partReadingStarted();
        if (lines_) lines_->partReadingStarted(part);
    }
    void treeBuildingStarted(char) override {
        if (lines_) lines_->treeBuildingStarted();
    }
    void partRead(char part, int pipes, int outlets) override {
        if (lines_) {
            lines_->outletsCounted(outlets);
            lines_->partRead(pipes);
        }
        workFiles_.partRead();
        bar_.partRead(part, pipes);
    }
    void pipeStarted(char, std::int32_t, std::string_view startNode, std::string_view finalNode) override {
        if (lines_) lines_->pipeStarted(startNode, finalNode);
    }
    void pipeDesigned(char, int done, int pipes) override { bar_.pipeDone(done, pipes); }
    // On the thread that designed the part: its listing's detail lines.
    void partDesignedAhead(const PartResult& part) override {
        LaidOutLines lines = layOutDetailLines(part, actualVelocities_);
        const std::lock_guard lock(laidOutMutex_);
        laidOut_.insert_or_assign(part.number, std::move(lines));
    }
    void partDesigned(const PartResult& part) override {
        if (part.gradeLine) {
            checks_.surchargedPipes += part.gradeLine->surchargedPipes;
            checks_.manholesShortOfFreeboard += part.gradeLine->manholesShortOfFreeboard;
            checks_.floodedManholes += part.gradeLine->floodedManholes;
        }
        std::optional<LaidOutLines> laidOut;
        {
            const std::lock_guard lock(laidOutMutex_);
            if (const auto at = laidOut_.find(part.number); at != laidOut_.end()) {
                laidOut = std::move(at->second);
                laidOut_.erase(at);
            }
        }
        if (lines_) lines_->listingStarted(part.mark);
        listing_.writeListing(part, actualVelocities_, laidOut ? &*laidOut : nullptr);
        workFiles_.partEnded(work_);
        if (lines_) lines_->listingEnded();
        listing_.writeSummary(part);
        if (exports_ != nullptr) exports_->part(part);
        bar_.partDone();
    }
    bool partFailed(const PartResult& part, const Diagnostic& error, bool anotherPartFollows) override {
        workFiles_.partFailed(work_);
        if (exports_ != nullptr) exports_->part(part);
        report(runError(error));
        return anotherPartFollows && options_.continueAfterError;
    }

    // An error of the run, on standard error.
    void report(const RunError& error) {
        bar_.clear();
        for (const std::string& line : errorLines(error, options_.encoding)) console_.err << line << '\n';
        console_.err.flush();
    }
    void finished() { bar_.clear(); }
    // The grade line's flags counted over the designed parts.
    const GradeLineCounts& checks() const { return checks_; }

private:
    GradeLineCounts checks_;
    const BatchConsole& console_;
    const BatchOptions& options_;
    ProgressBar bar_;
    ListingFiles& listing_;
    WorkFiles& workFiles_;
    const RunWork& work_;
    Console* verbose_;
    std::optional<ConsoleLines> lines_;
    ExportWriters* exports_;
    bool actualVelocities_ = false;
    std::string input_;  // the input as named, for the places of warnings
    char part_ = 0;      // the mark of the part in hand
    // The detail lines of parts designed ahead, by part number, until told.
    std::mutex laidOutMutex_;
    std::map<std::int32_t, LaidOutLines> laidOut_;
};

// The rank of an exit status among the outcomes of a batch: higher is worse.
int rank(int status) {
    constexpr std::array kBestToWorst = {kExitNormal, kExitRefused, kExitNoInput, kExitCannotCreate, kExitIoError,
                                         kExitInternal};
    for (std::size_t i = 0; i < kBestToWorst.size(); ++i)
        if (kBestToWorst[i] == status) return static_cast<int>(i);
    return static_cast<int>(kBestToWorst.size());  // any other status: worse than every known one
}

class Batch {
public:
    Batch(const BatchOptions& options, const BatchConsole& console)
        : options_(options),
          console_(console),
          messages_(loadMessageCatalogue(console.messageFileCandidates)),
          exports_(options.exports) {}

    int run() {
        if (const int status = loadRules(); status != kExitNormal) return status;
        std::vector<InputPlan> plans;
        for (const std::string& input : options_.inputs) plans.push_back(planOf(input, options_));
        if (const std::string clash = collision(plans); !clash.empty()) {
            console_.err << kProgram << ": error: " << clash << "; nothing was run\n";
            return kExitUsage;
        }
        // The manhole types of the quantities, read once before any run.
        if (!exports_.manholeTypesFile.empty()) {
            try {
                exports_.quantityOptions.manholeTypes = readManholeTypesFile(exports_.manholeTypesFile);
            } catch (const ManholeTypesError& e) {
                console_.err << e.where() << ": error: manhole types: " << e.text() << "; nothing was run\n";
                return e.cannotOpen() ? kExitNoInput : kExitRefused;
            }
        }
        if (!options_.outputFolder.empty()) {
            std::error_code ec;
            fs::create_directories(options_.outputFolder, ec);
            if (ec || !fs::is_directory(options_.outputFolder)) {
                console_.err << options_.outputFolder << ": error: cannot create the output folder"
                             << (ec ? ": " + ec.message() : std::string()) << "; nothing was run\n";
                return kExitCannotCreate;
            }
        }
        int status = kExitNormal;
        for (const InputPlan& plan : plans) status = worseStatus(status, runOne(plan));
        return status;
    }

private:
    const BatchOptions& options_;
    const BatchConsole& console_;
    MessageCatalogue messages_;
    ExportRequest exports_;  // the exports asked, with the manhole types read
    bool outFailed_ = false;
    DesignRules rules_;  // what every design is checked against

    // The parts of an input designed side by side: -j, or the machine's cores.
    int jobs() const {
        if (options_.jobs > 0) return options_.jobs;
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }

    // The rules of --rules, read before anything runs; the status of that.
    int loadRules() {
        const std::string& file = options_.rulesFile;
        if (file.empty()) return kExitNormal;
        errno = 0;
        std::ifstream in(file, std::ios::binary);
        const int error = errno;
        std::error_code ec;
        const bool folder = fs::is_directory(file, ec);
        std::string text;
        if (in && !folder) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.is_open() || folder || in.bad()) {
            const std::string reason = folder ? "it is a folder" : error != 0 ? std::strerror(error) : "a read failed";
            console_.err << file << ": error: the rules file cannot be read: " << reason << "; nothing was run\n";
            return kExitNoInput;
        }
        try {
            rules_ = readDesignRules(text);
        } catch (const RulesError& e) {
            console_.err << file << (e.line() > 0 ? ":" + std::to_string(e.line()) : std::string()) << ": error: " << e.what()
                         << "; nothing was run\n";
            return kExitUsage;
        }
        return kExitNormal;
    }

    // An input that is its own listing or summary would be destroyed by its
    // run: the message that refuses it, or empty.
    static std::string inputAmongOutputs(const InputPlan& plan) {
        for (const auto& [path, what] : {std::pair{&plan.listing, "the listing"}, std::pair{&plan.summary, "the summary"}}) {
            if (!sameFile(plan.input, *path)) continue;
            return "Input file " + plan.input + " is the same file as " + what + " " + *path +
                   ": the run would destroy it. Rename the input file.";
        }
        return {};
    }

    int runOne(const InputPlan& plan) {
        const ExportRequest& exports = exports_;
        ExportWriters exportWriters(exports, plan.exports, console_.out);
        RunWork work;
        WorkFiles workFiles(std::string(), options_.keepWork, false);
        std::optional<ListingFiles> listing;
        RunOutcome outcome;
        GradeLineCounts checks;
        bool listingWritten = false;
        std::optional<NetworkGeometry> geometry;  // of an input imported from GIS layers
        int idsStatus = kExitNormal;
        {
            // The run's lines with -v, on standard output (in UTF-8 when asked), the last line ended.
            std::optional<LineEndTracker> tracker;
            std::optional<Utf8OutputBuffer> utf8;
            std::optional<std::ostream> out;
            std::istringstream noAnswers;  // the batch never reads the console
            std::optional<Console> verbose;
            if (options_.verbosity == Verbosity::Verbose) {
                tracker.emplace(*console_.out.rdbuf());
                if (options_.encoding == OutputEncoding::Utf8) utf8.emplace(*tracker);
                out.emplace(utf8 ? static_cast<std::streambuf*>(&*utf8) : &*tracker);
                out->tie(&console_.err);  // the error lines held back go out first, as before
                verbose.emplace(noAnswers, *out);
            }
            try {
                if (const std::string clash = inputAmongOutputs(plan); !clash.empty()) {
                    outcome.status = kExitRefused;
                    outcome.stoppedEarly = true;
                    reportAlone({plan.input, 0, 0, {}, clash, {}});
                } else {
                    TextReader input = readInputFile(plan.input, options_.inputEncoding);
                    listing.emplace(plan.listing, plan.summary,
                                    ListingOptions{options_.encoding, options_.printerCodes, kListingBufferBytes});
                    BatchEvents events(console_, options_, plan.input, *listing, workFiles, work,
                                       verbose ? &*verbose : nullptr, exports.any() ? &exportWriters : nullptr);
                    RunSettings settings;
                    settings.inputName = plan.input;
                    settings.messages = &messages_;
                    settings.traceDesign = exports.needsTrace();
                    settings.rules = &rules_;
                    settings.jobs = jobs();
                    if (exports.any()) geometry = readIdsFile(plan, idsStatus);
                    settings.geometry = geometry ? &*geometry : nullptr;
                    settings.gradeLine = exports.gradeLine;
                    outcome = designInput(input, settings, events, work);
                    checks = events.checks();
                    if (outcome.stoppedPart && exports.any()) exportWriters.part(*outcome.stoppedPart);
                    if (outcome.refusal) events.report(runError(*outcome.refusal));
                    if (outcome.fileFault) events.report(runError(*outcome.fileFault, plan.input));
                    if (outcome.internalFault) {
                        RunError e;
                        e.file = plan.input;
                        e.text = *outcome.internalFault;
                        events.report(e);
                    }
                    events.finished();
                }
            } catch (const RecordError& e) {
                outcome.status = exitStatusOf(e.fault());
                outcome.stoppedEarly = true;
                reportAlone(runError(e, plan.input));
            }
            if (out) out->flush();
            if (tracker && tracker->lineOpen()) console_.out << '\n';
        }
        int status = worseStatus(outcome.status, idsStatus);
        try {
            const bool keep = outcome.partsDesigned > 0 && status != kExitIoError;
            if (listing) listing->finish(keep);
            listingWritten = listing && keep;
        } catch (const RecordError& e) {
            listingWritten = false;
            reportAlone(runError(e, plan.input));
            status = worseStatus(status, exitStatusOf(e.fault()));
        }
        listing.reset();

        // The exports were written as the parts came; each is completed now.
        const ExportsWritten written = exportWriters.end();
        const std::vector<std::string>& exported = written.files;
        if (options_.verbosity != Verbosity::Quiet)
            for (const std::string& note : written.notes) console_.err << plan.input << ": note: " << note << '\n';
        for (const ExportError& e : written.errors) {
            std::string reason = e.what();
            if (reason.starts_with(e.path() + ": ")) reason.erase(0, e.path().size() + 2);
            console_.err << e.path() << ": error: " << reason << '\n';
            status = worseStatus(status, kExitCannotCreate);
        }
        for (const std::string& fault : written.internalFaults) {
            // Not a file that could not be written: a fault of the program itself.
            console_.err << plan.input << ": error: internal error of TALM while writing the exports: " << fault
                         << "; please report this with the input file\n";
            status = worseStatus(status, kExitInternal);
        }

        if (exports.gradeLine && options_.strict && checks.flagged()) {
            // The strict check: a grade line with flags fails the input.
            console_.err << plan.input << ": error: grade line: " << gradeLineCounts(checks)
                         << " (--strict)\n";
            status = worseStatus(status, kExitRefused);
        }
        if (status == kExitInternal || options_.keepWork) status = worseStatus(status, keepWorkFiles(plan, work, workFiles, outcome));
        status = strictExitStatus(status, outcome.warnings, options_.strict);
        if (options_.verbosity != Verbosity::Quiet) {
            outcome.status = status;
            console_.out << summaryLine(plan.input, outcome, shownFiles(plan, listingWritten, exported),
                                        exports.gradeLine ? gradeLineCounts(checks) : std::string())
                         << '\n';
        }
        console_.out.flush();
        if (!console_.out && !outFailed_) {
            outFailed_ = true;
            console_.err << kProgram << ": error: writing to standard output failed\n";
        }
        return outFailed_ ? worseStatus(status, kExitIoError) : status;
    }

    // The ids file beside an input imported from GIS layers (NAME.ids.csv),
    // for the exports: the source's ids and the network's plan. None beside
    // the input: none. One that cannot be read is an error naming its line;
    // the run goes on (its listing is the same either way) and the exports
    // are written without it; the input's status is then at least 65.
    std::optional<NetworkGeometry> readIdsFile(const InputPlan& plan, int& status) {
        const fs::path ids = networkGeometryPath(plan.input);
        std::error_code ec;
        if (!fs::exists(ids, ec)) return std::nullopt;
        try {
            return readNetworkGeometryFile(ids);
        } catch (const GeometryFileError& e) {
            RunError error;
            error.file = ids.string();
            error.line = e.line();
            error.text = e.reason() + "; the exports are written without the source's ids and plan";
            reportAlone(error);
            status = kExitRefused;
            return std::nullopt;
        }
    }

    // The work files of the run in a private folder, and where it is said on
    // standard error; the status of that.
    int keepWorkFiles(const InputPlan& plan, const RunWork& work, WorkFiles& workFiles, const RunOutcome& outcome) {
        try {
            const std::string folder = makeWorkFolder();
            workFiles.moveTo(folder);
            workFiles.finish(work, outcome.stage, !outcome.stoppedEarly);
            console_.err << kProgram << ": " << plan.input << ": work files kept in " << folder << '\n';
            return kExitNormal;
        } catch (const std::system_error& e) {
            console_.err << plan.input << ": error: " << e.what() << '\n';
            return kExitCannotCreate;
        } catch (const RecordError& e) {
            console_.err << plan.input << ": error: " << e.what() << '\n';
            return kExitIoError;
        }
    }

    // An error of an input before or after its run.
    void reportAlone(const RunError& error) {
        for (const std::string& line : errorLines(error, options_.encoding)) console_.err << line << '\n';
        console_.err.flush();
    }
};

}  // namespace

int worseStatus(int a, int b) { return rank(b) > rank(a) ? b : a; }

std::string batchCollision(const BatchOptions& options) {
    std::vector<InputPlan> plans;
    for (const std::string& input : options.inputs) plans.push_back(planOf(input, options));
    return collision(plans);
}

int runBatch(const BatchOptions& options, const BatchConsole& console) {
    Batch batch(options, console);
    return batch.run();
}

}  // namespace talm
