#include "driver/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace talm {

namespace {

constexpr const char* kTemporarySuffix = ".XXXXXX";  // mkstemp's template
constexpr mode_t kNewFileMode = 0666;                 // before the umask, as for any created file

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

[[noreturn]] void fail(RecordFault fault, const std::string& what, const std::string& path) {
    const std::string reason = std::strerror(errno);
    throw RecordError(what + path + ": " + reason, fault, path, 0, reason);
}

}  // namespace

PendingOutput::PendingOutput(std::string path) : path_(std::move(path)) {
    std::vector<char> name(path_.begin(), path_.end());
    name.insert(name.end(), kTemporarySuffix, kTemporarySuffix + std::strlen(kTemporarySuffix) + 1);
    const int fd = mkstemp(name.data());
    if (fd < 0) fail(RecordFault::Create, "Cannot create file ", path_);
    temporary_ = name.data();
    guard_ = std::make_unique<RemoveOnInterrupt>(temporary_);
    fchmod(fd, kNewFileMode & ~currentUmask());
    ::close(fd);
    try {
        writer_.emplace(temporary_);
    } catch (...) {
        std::remove(temporary_.c_str());
        throw;
    }
}

PendingOutput::~PendingOutput() {
    if (!done_) discard();
}

void PendingOutput::close() {
    if (closed_) return;
    closed_ = true;
    try {
        writer_->close();
    } catch (const RecordError& e) {
        done_ = true;
        std::remove(temporary_.c_str());
        throw RecordError("Cannot write file " + path_ + ": " + e.detail(), RecordFault::Write, path_, 0, e.detail());
    }
}

void PendingOutput::commit() {
    close();
    done_ = true;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary_.c_str());
        errno = error;
        fail(RecordFault::Create, "Cannot create file ", path_);
    }
}

void PendingOutput::discard() {
    done_ = true;
    if (closed_)
        std::remove(temporary_.c_str());
    else
        writer_->close(false);
}

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path pa = fs::absolute(a, ec).lexically_normal();
    const fs::path pb = fs::absolute(b, ec).lexically_normal();
    if (pa == pb) return true;
    struct stat sa {};
    struct stat sb {};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace talm
