#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include <unistd.h>

namespace talm::fuzz {

namespace fs = std::filesystem;

namespace {

// The process's folder; kept on the heap so that it outlives the static
// destructors and the removal at the end of the process can use it.
const fs::path& privateFolder() {
    static const fs::path* folder = [] {
        std::string pattern = (fs::temp_directory_path() / "talm_fuzz_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) broken("cannot create a private temporary folder");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(privateFolder(), ignored);
        });
        return new fs::path(pattern);
    }();
    return *folder;
}

}  // namespace

namespace {
const fs::path* home = nullptr;  // the folder the process was started in
}  // namespace

void broken(std::string_view what) {
    std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
    // libFuzzer writes the input that did it to the current folder.
    std::error_code ignored;
    if (home != nullptr) fs::current_path(*home, ignored);
    std::abort();
}

InPrivateFolder::InPrivateFolder() : before_(fs::current_path()) {
    if (home == nullptr) home = new fs::path(before_);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(privateFolder(), ec)) fs::remove_all(entry.path(), ec);
    fs::current_path(privateFolder(), ec);
    if (ec) broken("cannot work in the private temporary folder");
}

InPrivateFolder::~InPrivateFolder() {
    std::error_code ignored;
    fs::current_path(before_, ignored);
}

bool showsNoNumber(std::string_view text) {
    constexpr std::size_t kFirstNumberColumn = 34;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end - start >= kFirstNumberColumn) {
            const std::string_view numbers = text.substr(start + kFirstNumberColumn - 1, end - start - kFirstNumberColumn + 1);
            if (numbers.find("NaN") != std::string_view::npos || numbers.find("Inf") != std::string_view::npos)
                return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace talm::fuzz
