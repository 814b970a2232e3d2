// Writes the asked exports of one run from its results model.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "outputs/export_request.h"
#include "results/results_model.h"

namespace talm {

// An export that could not be written: `path` names the file or folder.
class ExportError : public std::runtime_error {
public:
    ExportError(std::string path, const std::string& reason)
        : std::runtime_error(path + ": " + reason), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What writeExports did.
struct ExportsWritten {
    std::vector<std::string> files;  // every file written, in the order written
    std::vector<std::string> notes;  // what was not written and why (a failed part has no model, say)
};

// Writes every export asked in `request` to `paths`, each file complete
// under a temporary name and then renamed, so that no half-written export
// stands under its name. `console` receives the trace when it goes to
// standard output. Throws ExportError at the first file that cannot be
// written (the files written before it stay).
ExportsWritten writeExports(const ExportRequest& request, const ExportPaths& paths, const RunResults& run,
                            std::ostream& console);

}  // namespace talm
