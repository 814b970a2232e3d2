#include "design/design_pass.h"

#include <cmath>
#include "design/message_numbers.h"

#include "design/accumulate.h"
#include "design/pipe_design.h"
#include "diagnostics/errors.h"
#include "diagnostics/message_table.h"
#include "hydraulics/section_hydraulics.h"

namespace talm {

namespace {

constexpr double kBoxProductTolerance = 0.0005;  // m2: half the last digit of a B typed with three decimals

// The stop for a given size that the size table does not hold: only the
// explanation of the message file is shown, and, when it cannot be shown, a
// bell line and a line of its own naming the value and the pipe.
RunStop notListed(const char* letter, float value, const PipeTable& T, std::int32_t I, int message) {
    const std::string text = std::string("    Error !! Controll ") + letter + " " +
                             fixedText(static_cast<double>(value), 3) + " is not in the size table, pipe ";
    return RunStop(Diagnostic()
                       .bellWithoutExplanation()
                       .lineWithoutExplanation({text + T.STNUM[I] + " - " + T.FNNUM[I]})
                       .lineWithoutExplanation(
                           {"    D must be a listed diameter, B a listed cells x width x height (m2)."})
                       .explainedBy(message));
}

// Start of a pipe: control values, progress line, runoff coefficient, inlet
// time and starting size; then the two-stage design and the result record.
void designOnePipe(const DesignParams& P, const SizeTable& S, const FullSectionTerms& fullSections, PipeTable& T,
                   RecordStore<ControlRecord>& controls, RecordStore<ResultRecord>& results, DesignListener* listener,
                   DesignState& st, DesignTrace* trace) {
    const std::int32_t I = st.IPIPE;
    if (trace != nullptr) trace->startPipe(I);
    ControlRecord ctl = controls.read(I);
    PipeDesignContext context{P, S, T, st, ctl, fullSections, trace};
    if (listener != nullptr) listener->pipeStarted(I, T.STNUM[I], T.FNNUM[I]);

    // A pipe without any catchment gets a runoff coefficient of 0.
    st.CAVG = T.SAREA[I] == 0.0f
                  ? 0.0f
                  : static_cast<float>(static_cast<double>(T.CAREA[I]) / static_cast<double>(T.SAREA[I]));

    Decision start = Decision::StartSizeUpstream;
    if (T.LINK(1, I) == 0) {
        // Head pipe: inlet time, and a first size estimate with constant set 1
        // at the maximum velocity.
        start = Decision::StartSizeFirstEstimate;
        T.TIN[I] = ctl.TCTL != 0.0f ? ctl.TCTL : P.TDEF;
        st.ISZ = 1;
        st.TCON = static_cast<double>(T.TIN[I]) +
                  static_cast<double>(T.PLEN[I]) / (kSecondsPerMinute * static_cast<double>(P.VMAX));
        st.RINT = rainfallIntensity(P.IFINT, P.RA[1], P.RB[1], P.RC[1], st.TCON);
        requirePositive(context, "Rainfall intensity", st.RINT, " mm/h");
        st.Q1 = rationalFlow(st.CAVG, st.RINT, T.SAREA[I]);
        requireFlow(context);
        st.AREQ = st.Q1 / static_cast<double>(P.VMAX);
        raiseToFlowArea(st.AREQ, S.SECA, st.ISZ);
    } else {
        // Inlet time from the upstream arrivals (MAXT), raised by a given T.
        if (ctl.TCTL > T.TIN[I]) T.TIN[I] = ctl.TCTL;
    }

    if (ctl.DCTL != 0.0f) {
        std::int32_t k = 1;
        while (k <= S.NCIR && S.WIDTH[k] != ctl.DCTL) ++k;
        if (k > S.NCIR) throw notListed("D", ctl.DCTL, T, I, kMsgDiameterNotListed);
        st.ISZ = k;
        start = Decision::StartSizeGivenDiameter;
    } else if (ctl.BCTL != 0.0f) {
        std::int32_t k = S.NCIR + 1;
        auto product = [&](std::int32_t i) {
            return static_cast<float>(static_cast<double>(S.NBAR[i]) * static_cast<double>(S.WIDTH[i]) *
                                      static_cast<double>(S.HEIGHT[i]));
        };
        while (k <= S.NSIZE && product(k) != ctl.BCTL) ++k;
        // B is typed to three decimals (F8.3): without an equal product, the
        // first box whose product lies within half the last typed digit.
        for (std::int32_t near = S.NCIR + 1; k > S.NSIZE && near <= S.NSIZE; ++near)
            if (std::fabs(static_cast<double>(product(near)) - static_cast<double>(ctl.BCTL)) <= kBoxProductTolerance)
                k = near;
        if (k > S.NSIZE) throw notListed("B", ctl.BCTL, T, I, kMsgBoxNotListed);
        st.ISZ = k;
        start = Decision::StartSizeGivenBox;
    }

    if (trace != nullptr) {
        // Only the size is this pipe's yet; the first estimate also has its flow and velocity.
        DesignDecision d{start};
        d.size = st.ISZ;
        if (start == Decision::StartSizeFirstEstimate) {
            d.flow = st.Q1;
            d.velocity = static_cast<double>(P.VMAX);
        }
        trace->record(d);
    }

    designPipe(context);
    requireFinishedValues(context);

    ResultRecord r;
    r.VACT = st.VACT;
    r.Q1 = st.Q1;
    r.VFULL = st.VFULL;
    r.SLOPE = st.SLOPE;
    r.RINT = st.RINT;
    r.OCTL = ctl.OCTL;
    r.CAVG = st.CAVG;
    r.IVLIM = st.IVLIM;
    r.ROAD = ctl.ROAD;
    r.DROP = st.DROP;
    results.write(I, r);
    if (listener != nullptr) listener->pipeFinished(I);
}

}  // namespace

void accumulateAreas(PipeTable& pipes, std::int32_t NPIPE) {
    walkTrees(
        pipes, NPIPE, [&](std::int32_t head) { pipes.SAREA[head] = pipes.AREA[head]; },
        [&](std::int32_t pipe) { MAXA(pipes, pipe); }, [](std::int32_t, int) {});
}

void designPart(const DesignParams& params, const SizeTable& sizes, PipeTable& pipes, std::int32_t NPIPE,
                RecordStore<ControlRecord>& controls, RecordStore<ResultRecord>& results, DesignListener* listener,
                DesignState& state, DesignTrace* trace) {
    accumulateAreas(pipes, NPIPE);
    const FullSectionTerms fullSections(sizes);
    walkTrees(
        pipes, NPIPE, [](std::int32_t) {},
        [&](std::int32_t pipe) {
            MAXT(pipes, pipe);
            MAXIX(pipes, pipe, state.ISZ);
        },
        [&](std::int32_t pipe, int IOUT) {
            state.IPIPE = pipe;
            state.IOUT = IOUT;
            designOnePipe(params, sizes, fullSections, pipes, controls, results, listener, state, trace);
        });
}

}  // namespace talm
