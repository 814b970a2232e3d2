#include "cli/talm_main.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <exception>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/held_stream.h"
#include "dialogue/dialogue.h"
#include "files/interrupt_cleanup.h"
#include "gis/gdal_loader.h"
#include "gis/import.h"

namespace talm {

namespace {

constexpr const char* kMessageFileName = "MESSAGE";

// The message file is looked for in the current folder, then beside the program.
std::vector<std::string> messageFileCandidates(const char* argv0) {
    std::vector<std::string> candidates = {kMessageFileName};
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv0 != nullptr) exe = std::filesystem::absolute(argv0, ec);
    if (!exe.empty()) candidates.push_back((exe.parent_path() / kMessageFileName).string());
    return candidates;
}

}  // namespace

int talmMain(int argc, char** argv) {
    // A closed console pipe or a file grown past its limit is a write error
    // the run reports, not a death by signal.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    installInterruptCleanup();

    const std::vector<std::string> candidates = messageFileCandidates(argc > 0 ? argv[0] : nullptr);
    if (argc <= 1) {
        return runDialogue(std::cin, std::cout, candidates);
    }

    // `talm import SOURCE... -o NAME.DAT`: an input file from GIS layers or spreadsheets.
    if (std::string(argv[1]) == "import")
        return gis::importMain(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);

    ParsedCommandLine command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!command.batch) {
        (command.toErrorStream ? std::cerr : std::cout) << command.text << std::flush;
        return command.status;
    }
    const bool errIsTerminal = isatty(STDERR_FILENO) == 1;
    try {
        BatchStreams streams(errIsTerminal);
        const BatchConsole console{streams.out(), streams.err(), errIsTerminal, candidates};
        BatchOptions& batch = *command.batch;
        // The GeoPackage is written through the GDAL module: without it nothing is run.
        if (batch.exports.gpkg) {
            try {
                gis::gdalModule();
            } catch (const gis::GdalModuleError& e) {
                std::cerr << "talm: error: --gpkg cannot be written: " << e.what() << "; nothing was run\n";
                return kExitCannotCreate;
            }
        }
        // A GIS source among the inputs is imported first; its input file is
        // designed in its place. No output may overwrite a source: that is
        // checked before anything is imported.
        const std::vector<gis::PlannedImport> imports = gis::planSourceImports(batch.inputs, batch.outputFolder);
        if (!imports.empty()) {
            for (const gis::PlannedImport& i : imports) batch.sourcesOf[i.target] = i.files;
            BatchOptions planned = batch;
            planned.inputs = gis::inputsAfterImport(batch.inputs, imports);
            if (const std::string clash = batchCollision(planned); !clash.empty()) {
                std::cerr << "talm: error: " << clash << "; nothing was run\n";
                return kExitUsage;
            }
        }
        gis::SourceImportSettings settings;
        settings.headerFile = batch.importHeader;
        for (const std::string& m : batch.importMaps) settings.map.add(m);  // checked with the command line
        settings.options.snap = batch.importSnap;
        const int importStatus = gis::importSourcesOfBatch(batch.inputs, batch.outputFolder, settings,
                                                           batch.verbosity == Verbosity::Quiet, std::cerr);
        if (batch.inputs.empty()) return importStatus;
        return worseStatus(importStatus, runBatch(batch, console));
    } catch (const std::exception& e) {
        std::cerr << "talm: error: internal error of TALM: " << e.what() << "; please report this\n";
        return kExitInternal;
    }
}

}  // namespace talm
