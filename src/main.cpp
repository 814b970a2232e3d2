// TALM: storm-water sewer design by the rational method. No arguments; the
// input file name is asked for on the console.
#include <filesystem>
#include <iostream>
#include <system_error>

#include "driver/talm.h"

int main(int, char** argv) {
    talm::RunOptions options;
    options.messageFileCandidates = {"MESSAGE"};
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv[0] != nullptr) exe = std::filesystem::absolute(argv[0], ec);
    if (!exe.empty()) options.messageFileCandidates.push_back((exe.parent_path() / "MESSAGE").string());
    return talm::TALM(std::cin, std::cout, options);
}
