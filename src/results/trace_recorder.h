// Keeps the decisions of every pipe of a part, by pipe index, as the design
// reports them.
#pragma once

#include <cstdint>
#include <vector>

#include "design/design_trace.h"

namespace talm {

class TraceRecorder : public DesignTrace {
public:
    // Forgets the decisions of the last part.
    void clear();

    void startPipe(std::int32_t pipe) override;
    void record(const DesignDecision& decision) override;

    // The decisions of pipe `pipe`, in order; empty for a pipe not designed.
    const std::vector<DesignDecision>& decisions(std::int32_t pipe) const;
    // The pipe designed last (the one whose design failed, after an error); 0 before the first.
    std::int32_t currentPipe() const { return current_; }

private:
    std::vector<std::vector<DesignDecision>> byPipe_;  // index 0 unused
    std::int32_t current_ = 0;
};

}  // namespace talm
