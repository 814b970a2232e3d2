#include "fuzz_support.h"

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

void broken(std::string_view what) {
    std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

InPrivateFolder::InPrivateFolder() : before_(fs::current_path()) {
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
    return text.find("NaN") != std::string_view::npos || text.find("Inf") != std::string_view::npos;
}

}  // namespace talm::fuzz
