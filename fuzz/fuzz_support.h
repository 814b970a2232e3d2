// What the fuzz targets share: an invariant that must hold after an input,
// and a private temporary folder for the stages that write files.
#pragma once

#include <filesystem>
#include <string_view>

namespace talm::fuzz {

// Reports a broken invariant and ends the process (libFuzzer keeps the
// input that did it).
[[noreturn]] void broken(std::string_view what);

inline void require(bool holds, std::string_view what) {
    if (!holds) broken(what);
}

// While it lives, the current folder is a folder of this process under the
// system's temporary folder, emptied first; then the folder it was before
// (where libFuzzer finds its corpus). The folder is made at the first use
// and removed when the process ends.
class InPrivateFolder {
public:
    InPrivateFolder();
    ~InPrivateFolder();
    InPrivateFolder(const InPrivateFolder&) = delete;
    InPrivateFolder& operator=(const InPrivateFolder&) = delete;

private:
    std::filesystem::path before_;
};

// True when a record of the listing `text` shows "NaN" or "Inf" among its
// numbers (from column 34 on: the road and node names before it are text
// and may hold anything).
bool showsNoNumber(std::string_view text);

}  // namespace talm::fuzz
