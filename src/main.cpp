// TALM: storm-water sewer design by the rational method. Without arguments
// the input file name is asked for on the console.
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "driver/interrupt_cleanup.h"
#include "driver/talm.h"

int main(int, char** argv) {
    // A closed console pipe or a file grown past its limit is a write error
    // the run reports, not a death by signal.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    talm::installInterruptCleanup();

    talm::RunOptions options;
    options.messageFileCandidates = {"MESSAGE"};
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv[0] != nullptr) exe = std::filesystem::absolute(argv[0], ec);
    if (!exe.empty()) options.messageFileCandidates.push_back((exe.parent_path() / "MESSAGE").string());
    return talm::TALM(std::cin, std::cout, options);
}
