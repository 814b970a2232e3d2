// What a run is told (the options, filled by the dialogue or the command
// line), what it ends with (the exit status), and what it reports while it
// goes (the observer).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/input_file.h"
#include "results/results_model.h"

namespace talm {

// Exit status of a run, in both the dialogue and the command line.
constexpr int kExitNormal = 0;         // normal end, every part designed
constexpr int kExitUsage = 64;         // wrong usage (options, no file name given)
constexpr int kExitRefused = 65;       // the input was refused, or a part failed
constexpr int kExitNoInput = 66;       // an input file cannot be opened
constexpr int kExitInternal = 70;      // a fault of the program itself
constexpr int kExitCannotCreate = 73;  // an output file cannot be created
constexpr int kExitIoError = 74;       // a read or write failed
constexpr int kExitFolderBusy = 75;    // dialogue: another run is working in this folder

enum class OutputEncoding {
    Cp949,  // the layout of record
    Utf8,   // every record the same text in UTF-8
};

// One error the run reported, with where it lies.
struct RunError {
    std::string file;   // the file it concerns: the input as named, or an output
    int line = 0;       // line of `file`; 0 when no one line is at fault
    char part = 0;      // mark of the part it stopped; 0 before the parts
    std::string pipe;   // "start - final" of the pipe being designed; empty for others
    std::string text;   // the program's message, without its "Error !!"
    std::vector<std::string> details;  // further lines of the message and the explanation from the message file
    int status = kExitRefused;         // the exit status it leads to
};

// How a run ended.
struct RunOutcome {
    int status = kExitNormal;
    int partsDesigned = 0;    // parts designed and listed
    int partsFailed = 0;      // parts abandoned by an error (the run may have gone on)
    long pipesDesigned = 0;   // pipes of the designed parts
    bool stoppedEarly = false;    // an error ended the run before the end of the input
    bool outputsWritten = false;  // the listing and summary were put in place
    std::string listingPath;
    std::string summaryPath;
};

// Told what a run does, as it does it. Every method does nothing unless
// overridden.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void partRead(char /*part*/, int /*pipes*/) {}
    virtual void pipeDesigned(char /*part*/, int /*done*/, int /*pipes*/) {}
    virtual void partDesigned(char /*part*/, int /*pipes*/) {}
    virtual void failed(const RunError& /*error*/) {}
    virtual void finished(const RunOutcome& /*outcome*/) {}
};

struct RunOptions {
    // Where the message file is looked for, in order.
    std::vector<std::string> messageFileCandidates = {"MESSAGE"};

    // The input file. Empty: the dialogue - it takes the folder's lock,
    // shows the banner, asks for the name, shows every error on the console,
    // asks whether to go on after a failed part, and ends with the stop line.
    // Given: a batch run, which does none of these and tells its errors to
    // the observer only.
    std::string inputPath;
    std::string listingPath;  // with inputPath: the ".OUT" file
    std::string summaryPath;  // with inputPath: the ".SRT" file
    // Folder of the work files; empty: the current folder.
    std::string workFolder;
    // Leave the work files of the last part on disk after a normal end too
    // (a stop always leaves them), for whoever wants to look into them.
    bool keepWorkFiles = false;

    InputEncoding inputEncoding = InputEncoding::Cp949;
    OutputEncoding outputEncoding = OutputEncoding::Cp949;  // listing and summary
    bool printerCodes = true;  // the printer's page-control records in the listing
    // The answer to "go on with the next part?" after a failed part; empty:
    // asked on the console.
    std::optional<bool> continueAfterError;
    // The run's own console lines (part and pipe progress); false silences
    // them (a quiet or plain batch run).
    bool consoleLines = true;

    RunObserver* observer = nullptr;

    // When not null, the run fills it: the header's parameters and size
    // table, and the results model of every part read, designed or failed,
    // in input order (for the exports).
    RunResults* results = nullptr;
    // Record every design decision into the results model (the trace and
    // the governing word of each pipe); off, the design records nothing.
    bool traceDesign = false;

    bool dialogue() const { return inputPath.empty(); }
};

}  // namespace talm
