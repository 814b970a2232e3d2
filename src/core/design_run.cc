#include "core/design_run.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "checks/part_checks.h"
#include "core/exit_status.h"
#include "core/job_pool.h"
#include "core/program.h"
#include "design/design_pass.h"
#include "diagnostics/errors.h"
#include "diagnostics/message_table.h"
#include "grade_line/grade_line.h"
#include "header/header_reader.h"
#include "network/part_reading.h"
#include "results/results_builder.h"
#include "results/trace_recorder.h"

namespace talm {

namespace {

std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \a");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The design of a part ahead of the one being told was called off: the run
// stopped before it.
struct Cancelled {};

struct PartJob;

// What a part designed ahead tells, kept to be told in order: each event
// with where the part stood when it was told (its stage and pipe in hand).
struct ToldEvent {
    enum class Kind : std::uint8_t { ReadingStarted, TreeBuilding, Read, PipeStarted, PipeDesigned, Warning };
    Kind kind = Kind::ReadingStarted;
    RunStage stage = RunStage::PartReading;
    char mark = ' ';
    std::int32_t pipe = 0;  // the pipe in hand
    int a = 0, b = 0;       // Read: pipes, outlets; PipeDesigned: done, pipes
    std::string startNode, finalNode;
    std::size_t warning = 0;  // Warning: its place in the kept warnings
};

class KeptEvents : public RunEvents {
public:
    explicit KeptEvents(const PartJob& job) : job_(job) {}
    void clear() {
        events.clear();
        warnings.clear();
    }
    void partReadingStarted(char part) override { keep(ToldEvent::Kind::ReadingStarted, part); }
    void treeBuildingStarted(char part) override { keep(ToldEvent::Kind::TreeBuilding, part); }
    void partRead(char part, int pipes, int outlets) override {
        ToldEvent& e = keep(ToldEvent::Kind::Read, part);
        e.a = pipes;
        e.b = outlets;
        // Each pipe tells its start and its end: room for them at once.
        events.reserve(events.size() + 2 * static_cast<std::size_t>(std::max(pipes, 0)));
    }
    void pipeStarted(char part, std::int32_t, std::string_view startNode, std::string_view finalNode) override {
        ToldEvent& e = keep(ToldEvent::Kind::PipeStarted, part);
        e.startNode = startNode;
        e.finalNode = finalNode;
    }
    void pipeDesigned(char part, int done, int pipes) override {
        ToldEvent& e = keep(ToldEvent::Kind::PipeDesigned, part);
        e.a = done;
        e.b = pipes;
    }
    void warning(const Warning& w) override {
        keep(ToldEvent::Kind::Warning, ' ').warning = warnings.size();
        warnings.push_back(w);
    }

    std::vector<ToldEvent> events;
    std::vector<Warning> warnings;

private:
    ToldEvent& keep(ToldEvent::Kind kind, char mark);
    const PartJob& job_;
};

// Tells the reading and the design of a part on to the events (or to the
// events kept, for a part designed ahead).
class PartListener : public PartReadingListener, public DesignListener {
public:
    explicit PartListener(PartJob& job) : job_(job) {}
    RunEvents* sink = nullptr;
    const std::atomic<bool>* cancelled = nullptr;  // set: the design is called off at the next pipe

    void partStarted(char mark) override { sink->partReadingStarted(mark); }
    void treeStarted() override;
    void outletsCounted(int) override {}
    void pipeStarted(std::int32_t, std::string_view startNode, std::string_view finalNode) override;
    void pipeFinished(std::int32_t) override;

private:
    PartJob& job_;
};

// A part read and designed: everything its reading and design work on. The
// run designed part by part has one; side by side, each part read ahead has
// its own, so that no two designs share anything they change.
struct PartJob {
    std::unique_ptr<PipeTable> pipes = std::make_unique<PipeTable>();
    MemoryRecordStore<ControlRecord> ownControls;
    MemoryRecordStore<ResultRecord> ownResults;
    MemoryRecordStore<ControlRecord>* controls = &ownControls;  // the run's own, part by part
    MemoryRecordStore<ResultRecord>* results = &ownResults;
    DesignState state;
    TraceRecorder trace;
    std::int32_t NPIPE = 0;
    char PART = ' ';
    std::int32_t MORE = 0;
    std::int32_t number = 0;  // the part's place in the input, from 1
    int designed = 0;         // pipes designed so far
    RunStage stage = RunStage::PartReading;
    std::vector<Warning> lineWarnings;  // of the part's input lines (told during the conversion)
    PartListener listener{*this};

    // A part designed ahead: what it told, and how its design ended.
    bool ahead = false;
    KeptEvents kept{*this};
    std::optional<PartResult> result;  // designed
    std::optional<PartError> error;    // failed
    std::exception_ptr fault;          // its reading or design stopped the run
    std::future<void> done;            // its design has run
    std::optional<TextReader> reader;  // its own reader of the converted input, from its mark
    std::size_t nextMark = 0;          // the record its reader was foreseen to end at

    void reset() {
        kept.clear();
        result.reset();
        error.reset();
        fault = nullptr;
        done = {};
        reader.reset();
    }
};

ToldEvent& KeptEvents::keep(ToldEvent::Kind kind, char mark) {
    ToldEvent& e = events.emplace_back();
    e.kind = kind;
    e.stage = job_.stage;
    e.mark = mark;
    e.pipe = job_.state.IPIPE;
    return e;
}

void PartListener::treeStarted() { sink->treeBuildingStarted(job_.PART); }
void PartListener::pipeStarted(std::int32_t pipe, std::string_view startNode, std::string_view finalNode) {
    sink->pipeStarted(job_.PART, pipe, startNode, finalNode);
}
void PartListener::pipeFinished(std::int32_t) {
    if (cancelled != nullptr && cancelled->load(std::memory_order_relaxed)) throw Cancelled{};
    sink->pipeDesigned(job_.PART, ++job_.designed, job_.NPIPE);
}

// How a part's turn ended.
enum class PartEnd { Next, Last, Stopped };

// One run of one input.
class Run : public ConversionListener {
public:
    Run(TextReader& input, const RunSettings& settings, RunEvents& events, RunWork& work)
        : input_(input), settings_(settings), events_(events), work_(work) {
        single_.controls = &work_.controls;
        single_.results = &work_.results;
        single_.listener.sink = &events_;
    }

    RunOutcome execute() {
        try {
            run();
        } catch (...) {
            stop(std::current_exception());
        }
        outcome_.stage = stage_;
        return outcome_;
    }

private:
    TextReader& input_;
    const RunSettings& settings_;
    RunEvents& events_;
    RunWork& work_;
    DesignParams params_;
    SizeTable sizes_;
    std::vector<Section> sections_;  // the size table as the results model holds it
    DesignBasis basis_;              // the header's parameters as the results model holds them
    std::int32_t partNumber_ = 0;    // parts read so far
    RunStage stage_ = RunStage::Header;  // of the part in hand
    RunOutcome outcome_;
    // Warnings of input lines found by the conversion, by the part they stand
    // in, until that part is read.
    std::map<std::int32_t, std::vector<Warning>> lineWarnings_;
    std::optional<NetworkPlaces> places_;  // the source's ids by the input's names, when given

    PartJob single_;            // the part in hand, part by part
    PartJob* hand_ = &single_;  // the part in hand (being told, side by side)
    // Side by side: every part job made, those free for the next part read,
    // and the call to give up the designs ahead.
    std::vector<std::unique_ptr<PartJob>> jobs_;
    std::vector<PartJob*> spare_;
    std::atomic<bool> cancelled_{false};
    // While a kept event is told again: the pipe in hand then, and whether
    // it is the start of that pipe's design (its decisions not yet made).
    std::optional<std::int32_t> toldPipe_;
    bool toldPipeStart_ = false;

    DesignTrace* traceOf(PartJob& job) { return settings_.traceDesign ? &job.trace : nullptr; }
    const TraceRecorder* recordedTrace() const {
        return settings_.traceDesign && !toldPipeStart_ ? &hand_->trace : nullptr;
    }

    void enter(PartJob& job, RunStage stage) {
        job.stage = stage;
        if (!job.ahead) stage_ = stage;
    }

    void run() {
        stage_ = RunStage::Header;
        try {
            readHeader(input_, params_, sizes_);
        } catch (const PartError& e) {
            // The error procedure with no part yet: always a stop.
            refuse(e.diagnostic(), input_.recordNumber());
            return;
        }
        sections_ = sectionsOf(sizes_);
        RunHeading heading;
        heading.version = kProgramVersion;
        heading.inputFile = settings_.inputName;
        heading.basis = designBasisOf(params_);
        basis_ = heading.basis;
        heading.sizes = sections_;
        if (settings_.geometry != nullptr) {
            heading.geometry = *settings_.geometry;
            places_.emplace(*settings_.geometry);
        }
        events_.headerRead(heading);

        stage_ = RunStage::Conversion;
        convertNetwork(input_, work_.conversion, this);
        if (work_.conversion.partWithoutMarkLine != 0) {
            // The parts before it are designed; the run cannot end normally.
            Diagnostic notice;
            notice.line({" "})
                .line({kLinePartNotFound})
                .line({kLineLastPart, std::string_view(&work_.conversion.lastPart, 1)});
            notice.where = place(work_.conversion.partWithoutMarkLine);
            events_.partMarkMissing(notice);
        }
        work_.converted.emplace(TextReader::adoptText(kConvertedFileName, std::move(work_.conversion.converted)));
        if (settings_.jobs > 1)
            cycleSideBySide(*work_.converted);
        else
            cycle(*work_.converted);
    }

    // One cycle per part, until the part read last was the last one.
    void cycle(TextReader& converted) {
        PartJob& job = single_;
        while (true) {
            readNextPart(job, converted);
            enter(job, RunStage::Design);
            try {
                designReadPart(job);
            } catch (const PartError& e) {
                const PartEnd end = partFailed(job, e);
                if (end == PartEnd::Stopped) return;
                continue;
            }
            enter(job, RunStage::Outputs);
            PartResult part = resultOf(job);
            if (partDesigned(job, part) == PartEnd::Last) break;
        }
        endStatus();
    }

    void endStatus() {
        outcome_.status =
            outcome_.partsFailed > 0 || work_.conversion.partWithoutMarkLine != 0 ? kExitRefused : kExitNormal;
    }

    // Reads the part at the reading position of the converted input into `job`.
    void readNextPart(PartJob& job, TextReader& converted) {
        numberNextPart(job);
        readPartInto(job, converted);
    }

    // The next part's number goes to `job`, with the warnings of its input lines.
    void numberNextPart(PartJob& job) {
        job.number = ++partNumber_;
        job.lineWarnings.clear();
        if (const auto lines = lineWarnings_.find(job.number); lines != lineWarnings_.end()) {
            job.lineWarnings = std::move(lines->second);
            lineWarnings_.erase(lines);
        }
    }

    // Reads the part at the reading position of `converted` into `job`, its
    // number given.
    void readPartInto(PartJob& job, TextReader& converted) {
        enter(job, RunStage::PartReading);
        job.controls->clear();
        readPart(converted, *job.controls, *job.pipes, &job.listener, job.NPIPE, job.PART, job.MORE, params_.CDEF);
        job.listener.sink->partRead(job.PART, job.NPIPE, job.pipes->NOUT);
    }

    // Designs the part read into `job` (its stage: Design).
    void designReadPart(PartJob& job) {
        job.results->clear();
        job.designed = 0;
        if (settings_.traceDesign) job.trace.clear();
        designPart(params_, sizes_, *job.pipes, job.NPIPE, *job.controls, *job.results, &job.listener, job.state,
                   traceOf(job));
    }

    // The results model of the part designed in `job` (its stage: Outputs),
    // its warnings told.
    PartResult resultOf(PartJob& job) {
        PartResult part = designedPartResult(job.number, job.PART, params_, sizes_, sections_, *job.pipes, job.NPIPE,
                                             *job.results, *job.controls, traceOf(job) ? &job.trace : nullptr);
        if (places_)
            for (PipeResult& p : part.pipes) p.origin = places_->origin(part.markText, p.startNode.text, p.finalNode.text);
        if (settings_.gradeLine) part.gradeLine = gradeLineOf(part, basis_, *settings_.gradeLine);
        checked(job, part);
        return part;
    }

    // The part in hand failed with `e` (the error procedure): told, and
    // whether the run goes on.
    PartEnd partFailed(PartJob& job, const PartError& e) {
        hand_ = &job;
        job.state.IPASS = 0;
        ++outcome_.partsFailed;
        PartResult failed =
            failedPartResult(job.number, job.PART, *job.pipes, pipeInHand(), e.line(), e.message(), recordedTrace());
        checked(job, failed);
        const Diagnostic error = placed(e.diagnostic(), 0);
        const bool goOn = events_.partFailed(failed, error, job.MORE == 1);
        if (goOn && job.MORE == 1) return PartEnd::Next;
        outcome_.stoppedEarly = true;
        outcome_.status = kExitRefused;
        return PartEnd::Stopped;
    }

    // The part in hand is designed: told.
    PartEnd partDesigned(PartJob& job, const PartResult& part) {
        events_.partDesigned(part);
        ++outcome_.partsDesigned;
        outcome_.pipesDesigned += job.NPIPE;
        return job.MORE == 1 ? PartEnd::Next : PartEnd::Last;
    }

    // ---- side by side ----------------------------------------------------
    // The reading position of the converted input is the one thing a part
    // takes from the part before it. The calling thread foresees where each
    // part begins from the end marks of the parts before it, and hands each
    // part, with a reader of its own at that place, to a thread of the pool,
    // which reads and designs it. It tells the parts in order, each once its
    // design has run and every part before it is told, with the events it
    // kept; at most `ahead` parts are handed out and not yet told. A stop
    // discards the parts after it untold.

    PartJob& spareJob() {
        if (spare_.empty()) {
            jobs_.push_back(std::make_unique<PartJob>());
            PartJob& job = *jobs_.back();
            job.ahead = true;
            job.listener.sink = &job.kept;
            job.listener.cancelled = &cancelled_;
            return job;
        }
        PartJob& job = *spare_.back();
        spare_.pop_back();
        job.reset();
        return job;
    }

    void cycleSideBySide(TextReader& converted) {
        const int jobs = settings_.jobs;
        const std::size_t ahead = 2 * static_cast<std::size_t>(jobs);
        std::deque<PartJob*> pending;  // read, in order, not yet told
        JobPool pool(jobs);
        // However the cycle is left, the designs ahead are called off before the pool waits for them.
        struct CallOff {
            std::atomic<bool>& cancelled;
            ~CallOff() { cancelled.store(true); }
        } callOff{cancelled_};
        bool reading = true;
        std::size_t nextMark = static_cast<std::size_t>(converted.recordNumber());
        while (true) {
            while (reading && pending.size() < ahead) {
                PartJob& job = spareJob();
                pending.push_back(&job);
                numberNextPart(job);
                job.reader.emplace(converted.readerAt(nextMark));
                const PartEndForeseen end = foreseePartEnd(converted, nextMark);
                nextMark = end.nextMark;
                job.nextMark = nextMark;
                if (!end.more) reading = false;
                job.done = pool.submit([this, &job] { readAndDesignAhead(job); });
            }
            PartJob& job = *pending.front();
            pending.pop_front();
            if (job.done.valid()) job.done.wait();
            const PartEnd end = tellInOrder(job);
            spare_.push_back(&job);
            if (end == PartEnd::Stopped) return;
            // A part read without error ends where its end mark was foreseen
            // to end it; otherwise the parts handed out after it would not be
            // the input's.
            const bool foreseen = static_cast<std::size_t>(job.reader->recordNumber()) == job.nextMark &&
                                  (end == PartEnd::Next) == (!pending.empty() || reading);
            if (!foreseen)
                throw std::logic_error("part " + std::to_string(job.number) +
                                       " did not end where its end mark was foreseen to end it");
            if (end == PartEnd::Last) break;
        }
        endStatus();
    }

    // On a thread of the pool: the reading and design of a part ahead, and
    // its results; nothing told but to the kept events.
    void readAndDesignAhead(PartJob& job) noexcept {
        try {
            readPartInto(job, *job.reader);
        } catch (const Cancelled&) {
            return;  // its turn never comes
        } catch (...) {
            job.fault = std::current_exception();
            return;
        }
        designAhead(job);
    }

    // On a thread of the pool: the design of a part read ahead, and its
    // results; nothing told but to the kept events.
    void designAhead(PartJob& job) noexcept {
        try {
            enter(job, RunStage::Design);
            try {
                designReadPart(job);
            } catch (const PartError& e) {
                job.error = e;
                return;
            }
            enter(job, RunStage::Outputs);
            job.result = resultOf(job);
            try {
                events_.partDesignedAhead(*job.result);
            } catch (...) {
                // Nothing laid out ahead: the front end lays it out when the part is told.
            }
        } catch (const Cancelled&) {
            // Its turn never comes.
        } catch (...) {
            job.fault = std::current_exception();
        }
    }

    // Tells a part designed ahead as the part-by-part run tells it: the
    // work records of the part in hand become its own, its events are told
    // in order, then its end. An event that throws ends the run as it would
    // have there, with the work records as they then stood.
    PartEnd tellInOrder(PartJob& job) {
        hand_ = &job;
        std::swap(work_.controls, job.ownControls);
        bool resultsIn = false;  // the run's result records are the part's (its design began)
        const std::vector<ToldEvent>& events = job.kept.events;
        for (std::size_t k = 0; k < events.size(); ++k) {
            const ToldEvent& e = events[k];
            if (e.stage != RunStage::PartReading && !resultsIn) {
                std::swap(work_.results, job.ownResults);
                resultsIn = true;
            }
            stage_ = e.stage;
            toldPipe_ = e.pipe;
            toldPipeStart_ = e.kind == ToldEvent::Kind::PipeStarted;
            try {
                tellAgain(job, e);
            } catch (...) {
                recordsAsTold(job, k, resultsIn);
                throw;
            }
        }
        toldPipe_.reset();
        toldPipeStart_ = false;
        if (job.stage != RunStage::PartReading && !resultsIn) std::swap(work_.results, job.ownResults);
        // The part's end, on this thread.
        job.ahead = false;
        job.listener.sink = &events_;
        struct Ahead {
            PartJob& job;
            ~Ahead() {
                job.ahead = true;
                job.listener.sink = &job.kept;
            }
        } ahead{job};
        stage_ = job.stage;
        if (job.fault) std::rethrow_exception(job.fault);
        if (job.error) return partFailed(job, *job.error);
        return partDesigned(job, *job.result);
    }

    void tellAgain(const PartJob& job, const ToldEvent& e) {
        switch (e.kind) {
            case ToldEvent::Kind::ReadingStarted: events_.partReadingStarted(e.mark); break;
            case ToldEvent::Kind::TreeBuilding: events_.treeBuildingStarted(e.mark); break;
            case ToldEvent::Kind::Read: events_.partRead(e.mark, e.a, e.b); break;
            case ToldEvent::Kind::PipeStarted: events_.pipeStarted(e.mark, e.pipe, e.startNode, e.finalNode); break;
            case ToldEvent::Kind::PipeDesigned: events_.pipeDesigned(e.mark, e.a, e.b); break;
            case ToldEvent::Kind::Warning:
                ++outcome_.warnings;
                events_.warning(job.kept.warnings[e.warning]);
                break;
        }
    }

    // The run's work records as they stood when event `k` of `job` was told
    // part by part: the control records not yet written when its reading
    // began, the result records of the pipes designed before it.
    void recordsAsTold(const PartJob& job, std::size_t k, bool resultsIn) {
        const std::vector<ToldEvent>& events = job.kept.events;
        if (events[k].kind == ToldEvent::Kind::ReadingStarted) work_.controls.clear();
        if (!resultsIn) return;
        MemoryRecordStore<ResultRecord> asTold;
        for (std::size_t i = 0; i <= k; ++i)
            if (events[i].kind == ToldEvent::Kind::PipeDesigned) asTold.write(events[i].pipe, work_.results.get(events[i].pipe));
        work_.results = std::move(asTold);
    }

    // ---- the part in hand ------------------------------------------------

    // The pipe whose design is in hand; 0 outside the design.
    std::int32_t pipeInHand() const {
        const std::int32_t I = toldPipe_ ? *toldPipe_ : hand_->state.IPIPE;
        return stage_ == RunStage::Design && I >= 1 && I <= hand_->NPIPE ? I : 0;
    }

    // A diagnostic with its place (`line` of the input, the part and pipe in
    // hand) and the explanation of its message number.
    Diagnostic placed(Diagnostic diagnostic, int line) const {
        diagnostic.where = place(line);
        attachExplanation(diagnostic, settings_.messages);
        return diagnostic;
    }

    // A message of the program that stops the run, at `line` of the input.
    void refuse(const Diagnostic& diagnostic, int line) {
        outcome_.refusal = placed(diagnostic, line);
        outcome_.stoppedEarly = true;
        outcome_.status = kExitRefused;
    }

    // An error that stopped the run.
    void stop(const std::exception_ptr& error) {
        outcome_.stoppedEarly = true;
        const bool inPart = stage_ == RunStage::PartReading || stage_ == RunStage::Design;
        if (inPart) ++outcome_.partsFailed;
        std::string partError;
        try {
            std::rethrow_exception(error);
        } catch (const RunStop& e) {
            refuse(e.diagnostic(), lineOf(e.diagnostic().record()));
            partError = outcome_.refusal->text();
        } catch (const RecordError& e) {
            outcome_.fileFault = e;
            outcome_.status = exitStatusOf(e.fault());
            partError = e.what();
        } catch (const std::exception& e) {
            outcome_.internalFault = std::string("Internal error of TALM: ") + e.what() +
                                     "; the work files are kept. Please report this with the input file.";
            outcome_.status = kExitInternal;
            partError = e.what();
        } catch (...) {
            outcome_.internalFault = "Internal error of TALM; the work files are kept. Please report this with "
                                     "the input file.";
            outcome_.status = kExitInternal;
            partError = "unknown error";
        }
        if (inPart) {
            PartJob& job = *hand_;
            outcome_.stoppedPart =
                failedPartResult(job.number, job.PART, *job.pipes, pipeInHand(), partError, 0, recordedTrace());
            job.ahead = false;
            job.listener.sink = &events_;
            checked(job, *outcome_.stoppedPart);
        }
    }

    // A part's warnings when the run checks: those of its input lines (told
    // already), then those of its design, each told now.
    void checked(PartJob& job, PartResult& part) {
        if (settings_.rules == nullptr) return;
        part.warnings = std::move(job.lineWarnings);
        job.lineWarnings.clear();
        const std::size_t fromLines = part.warnings.size();
        std::vector<Warning> found = checkPart(part, basis_, *settings_.rules);
        part.warnings.insert(part.warnings.end(), std::make_move_iterator(found.begin()),
                             std::make_move_iterator(found.end()));
        for (std::size_t k = fromLines; k < part.warnings.size(); ++k) tell(job, part.warnings[k]);
    }

    void tell(PartJob& job, const Warning& w) {
        if (job.ahead) {
            job.kept.warning(w);  // counted when told again
            return;
        }
        ++outcome_.warnings;
        events_.warning(w);
    }

    // The line of the input file that a stop's record stands for.
    int lineOf(int record) const {
        switch (stage_) {
            case RunStage::Header:
            case RunStage::Conversion: return record;
            case RunStage::PartReading: {
                const std::vector<int>& lines = work_.conversion.inputLine;
                if (record < 1 || static_cast<std::size_t>(record) > lines.size()) return 0;
                return lines[static_cast<std::size_t>(record - 1)];
            }
            default: return 0;
        }
    }

    // Where a fault lies: `line` of the input, the part and the pipe in hand.
    DiagnosticPlace place(int line) const {
        DiagnosticPlace p;
        p.file = settings_.inputName;
        p.line = line;
        if (stage_ >= RunStage::PartReading) p.part = hand_->PART;
        if (const std::int32_t I = pipeInHand(); I != 0) {
            p.startNode = std::string(trimmed(hand_->pipes->STNUM[I]));
            p.finalNode = std::string(trimmed(hand_->pipes->FNNUM[I]));
        }
        return p;
    }

    // The conversion's steps, told on to the events.
    void firstPartFound() override { events_.conversionStarted(); }
    bool wantsLineFindings() const override { return settings_.rules != nullptr; }
    void lineFinding(const LineFinding& f) override {
        const DesignRules* rules = settings_.rules;
        if (rules == nullptr) return;
        const bool comma = f.kind == LineFinding::Kind::CommaInNumber;
        if (comma ? !rules->numberShift : !rules->roadIsNumber) return;
        Warning w = lineWarning(comma ? LineFindingKind::CommaInNumber : LineFindingKind::RoadIsNumber, f.line, f.field,
                                f.token);
        ++outcome_.warnings;
        events_.warning(w);
        lineWarnings_[f.part].push_back(std::move(w));
    }
};

}  // namespace

const std::string& RunWork::convertedText() const {
    return converted ? converted->text() : conversion.converted;
}

RunOutcome designInput(TextReader& input, const RunSettings& settings, RunEvents& events, RunWork& work) {
    return Run(input, settings, events, work).execute();
}

}  // namespace talm
