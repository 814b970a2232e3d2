#include "files/pending_output.h"

namespace talm {

namespace {

[[noreturn]] void fail(RecordFault fault, const std::string& what, const std::string& path, const std::string& reason) {
    throw RecordError(what + path + ": " + reason, fault, path, 0, reason);
}

}  // namespace

PendingOutput::PendingOutput(std::string path, std::size_t bufferBytes) : path_(std::move(path)) {
    try {
        file_.emplace(path_);
    } catch (const PendingFileError& e) {
        fail(RecordFault::Create, "Cannot create file ", path_, e.reason());
    }
    temporary_ = file_->temporaryPath().string();
    writer_.emplace(temporary_, bufferBytes);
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
        file_->discard();
        fail(RecordFault::Write, "Cannot write file ", path_, e.detail());
    }
}

void PendingOutput::commit() {
    close();
    done_ = true;
    try {
        file_->commit();
    } catch (const PendingFileError& e) {
        fail(RecordFault::Create, "Cannot create file ", path_, e.reason());
    }
}

void PendingOutput::discard() {
    done_ = true;
    if (!closed_) writer_->close(false);
    file_->discard();
}

}  // namespace talm
