#include "results/trace_recorder.h"

namespace talm {

namespace {
const std::vector<DesignDecision> kNone;
}  // namespace

void TraceRecorder::clear() {
    byPipe_.clear();
    current_ = 0;
}

void TraceRecorder::startPipe(std::int32_t pipe) {
    const auto at = static_cast<std::size_t>(pipe);
    if (byPipe_.size() <= at) byPipe_.resize(at + 1);
    byPipe_[at].clear();
    current_ = pipe;
}

void TraceRecorder::record(const DesignDecision& decision) {
    const auto at = static_cast<std::size_t>(current_);
    if (byPipe_.size() <= at) byPipe_.resize(at + 1);
    byPipe_[at].push_back(decision);
}

const std::vector<DesignDecision>& TraceRecorder::decisions(std::int32_t pipe) const {
    const auto at = static_cast<std::size_t>(pipe);
    return pipe > 0 && at < byPipe_.size() ? byPipe_[at] : kNone;
}

}  // namespace talm
