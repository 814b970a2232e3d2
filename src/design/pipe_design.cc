#include "design/pipe_design.h"

#include <cmath>
#include "design/message_numbers.h"
#include "design/velocity_search.h"
#include <string>
#include <vector>

#include "design/accumulate.h"
#include "design/dry_angle.h"
#include "diagnostics/errors.h"
#include "diagnostics/message_table.h"
#include "hydraulics/section_hydraulics.h"

namespace talm {

namespace {

// The steps of one pipe's design.
enum class Step {
    GroundSlope,           // starting slope; restart point after an enlargement
    GivenVelocity,         // V given: section for the velocity
    GivenVelocityLoop,     // V given: slope for the velocity, enlarge while the flow does not fit
    VelocityFromSlope,     // V not given: velocity from the slope, held between the limits
    FlowReevaluation,      // capacity test, velocity search, enlargement, excess drop
    ReevaluationLoop,      // entry of a re-evaluation pass ordered by the second stage
    ReevaluationVelocity,  // re-evaluation: velocity at the slope, enlarge while the flow does not fit
    SecondStage,           // full velocity, actual velocity, velocity limits
    Elevations,            // crown levels, cover, required end level, drop into slope
    Finished,
};

constexpr double kPerMille = 1000.0;  // slopes shown in per mille
constexpr double kLevelShown = 0.005;  // m: a level this near another shows the same at the listing's two decimals

float stored(double v) { return static_cast<float>(v); }

// A design value as a report shows it.
std::string valueText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0.0 ? "-Inf" : "Inf";
    return generalText(v, 6);
}

std::string pipeName(const PipeDesignContext& c) {
    return c.pipes.STNUM[c.state.IPIPE] + " - " + c.pipes.FNNUM[c.state.IPIPE];
}

// The section of size `i` as the listing names it: a diameter, or cells @ width x height.
std::string sectionText(const SizeTable& S, std::int32_t i) {
    if (S.NBAR[i] == 0) return "pipe of " + fixedText(static_cast<double>(S.WIDTH[i]), 3) + " m";
    return "box " + std::to_string(S.NBAR[i]) + " @ " + fixedText(static_cast<double>(S.WIDTH[i]), 1) + " x " +
           fixedText(static_cast<double>(S.HEIGHT[i]), 1) + " m";
}

// kTraced: the decisions go to the context's trace. The designer without a
// trace is compiled apart, so that it does no work for one.
template <bool kTraced>
class PipeDesigner {
public:
    explicit PipeDesigner(PipeDesignContext& c)
        : c_(c), P(c.params), S(c.sizes), T(c.pipes), st(c.state), ctl(c.control), I(c.state.IPIPE),
          trace_(c.trace) {
        know(&Known::flow, headPipe());  // the first estimate of a head pipe
    }

    void run() {
        Step step = Step::GroundSlope;
        for (int steps = 0; step != Step::Finished; ++steps) {
            if (steps == kMaxDesignSteps) fail("    Error !! Design does not settle within " +
                                               std::to_string(kMaxDesignSteps) + " steps, pipe ");
            step = perform(step);
        }
    }

private:
    PipeDesignContext& c_;
    const DesignParams& P;
    const SizeTable& S;
    PipeTable& T;
    DesignState& st;
    ControlRecord& ctl;
    const std::int32_t I;
    DesignTrace* const trace_;
    // Which values of the state are this pipe's yet: until the design sets
    // them the state holds the last pipe's, and the trace reports 0.
    struct Known {
        bool slope = false, velocity = false, flow = false, capacity = false, drop = false;
    } known_;
    void know(bool Known::*value, bool known = true) {
        if constexpr (kTraced) known_.*value = known;
    }

    // The states in which the velocity was found above the maximum: section,
    // evaluation, slope, velocity and full velocity decide every later pass.
    struct AboveMaximum {
        std::int32_t ISZ;
        std::int32_t IPASS;
        double SLOPE, VACT, VFULL;
        bool operator==(const AboveMaximum&) const = default;
    };
    std::vector<AboveMaximum> aboveMaximum_;

    Step perform(Step step) {
        switch (step) {
            case Step::GroundSlope: return groundSlope();
            case Step::GivenVelocity: return givenVelocity();
            case Step::GivenVelocityLoop: return givenVelocityLoop();
            case Step::VelocityFromSlope: return velocityFromSlope();
            case Step::FlowReevaluation: return flowReevaluation();
            case Step::ReevaluationLoop: return reevaluationLoop();
            case Step::ReevaluationVelocity: return reevaluationVelocity();
            case Step::SecondStage: return secondStage();
            case Step::Elevations: return elevations();
            case Step::Finished: break;
        }
        return Step::Finished;
    }

    // ---- shared pieces -------------------------------------------------

    // Section, slope and velocity before a decision that changes them.
    struct Before {
        std::int32_t size;
        double slope, velocity;
    };
    Before before() const {
        return {st.ISZ, known_.slope ? st.SLOPE : 0.0, known_.velocity ? st.VACT : 0.0};
    }

    // Reports a decision to the trace, when one is attached: the state after
    // it, the state `was` before it, and its own values set by `own`.
    // Nothing is computed otherwise.
    template <class Own>
    void note(Decision what, const Before& was, Own own) {
        if constexpr (!kTraced) return;
        DesignDecision d = decisionAt(what, st);
        if (!known_.velocity) d.velocity = 0.0;
        if (!known_.flow) d.flow = 0.0;
        if (!known_.capacity) d.capacity = 0.0;
        if (!known_.drop) d.drop = 0.0;
        d.sizeBefore = was.size;
        d.slopeBefore = was.slope;
        d.velocityBefore = was.velocity;
        own(d);
        trace_->record(d);
    }
    void note(Decision what, const Before& was) {
        note(what, was, [](DesignDecision&) {});
    }
    template <class Own>
    void note(Decision what, Own own) {
        note(what, before(), own);
    }
    void note(Decision what) {
        note(what, before());
    }

    [[noreturn]] void fail(const std::string& text) const {
        throw PartError(text + T.STNUM[I] + " - " + T.FNNUM[I], 0);
    }

    bool sizeGiven() const { return ctl.DCTL != 0.0f || ctl.BCTL != 0.0f; }
    bool headPipe() const { return T.LINK(1, I) == 0; }

    void selectForm() { st.IFORM = S.NBAR[st.ISZ] == 0 ? P.IFCIR : P.IFBOX; }

    // VACT <- velocity of the current section at the current slope.
    void velocityAtSlope() {
        selectForm();
        st.VACT = sectionVelocity(S.HRAD[st.ISZ], c_.fullSections.R23[st.ISZ], st.SLOPE, S.ROUGH[st.ISZ], st.IFORM);
        requirePositive(c_, "Velocity", st.VACT, " m/s");
        know(&Known::velocity);
    }

    // The flow evaluation at velocity v (QCAP too when `withCapacity`).
    void evaluate(double v, bool withCapacity = true) {
        evaluateFlow(c_, v, withCapacity);
        know(&Known::flow);
        if (withCapacity) know(&Known::capacity);
    }

    // SLOPE <- slope at which the current section runs at VACT.
    void slopeForVelocity() {
        selectForm();
        requirePositive(c_, "Velocity", st.VACT, " m/s");
        if (!talm::slopeForVelocity(st.VACT, st.SLOPE, S.HRAD[st.ISZ], c_.fullSections.R23[st.ISZ], S.ROUGH[st.ISZ],
                                    st.IFORM))
        {
            fail("    Error !! No slope gives " + fixedText(st.VACT, 3) + " m/s by Kutter's formula, pipe ");
        }
        requirePositive(c_, "Slope", st.SLOPE, "");
    }

    // RINT and Q1 at the present TCON with the constant set of the current size.
    void intensityAndFlow() {
        const int k = S.ISET[st.ISZ];
        st.RINT = rainfallIntensity(P.IFINT, P.RA[k], P.RB[k], P.RC[k], st.TCON);
        requirePositive(c_, "Rainfall intensity", st.RINT, " mm/h");
        st.Q1 = rationalFlow(st.CAVG, st.RINT, T.SAREA[I]);
        requireFlow(c_);
        know(&Known::flow);
    }

    // The next larger size, or the error of `line`/`message` when there is none.
    void enlarge(const char* line, int message) {
        ++st.ISZ;
        if (!S.exists(st.ISZ)) throw PartError(line, message);
    }

    // A required invert is turned into the required crown of the size in force.
    void requiredCrownForSize() {
        if (ctl.LCTL != 0.0f)
            ctl.HCTL = stored(static_cast<double>(S.HEIGHT[st.ISZ]) + static_cast<double>(ctl.LCTL));
    }

    // Start crown of the section in force when the slope is taken from the
    // required end level: the connection level under the crown rule; under
    // the centre-line rule the section's half height above the junction
    // centre level, or, for a head pipe (no junction), its own start crown.
    double startCrownForSize() const {
        if (P.ICONN == 1) return T.CRST[I];
        if (headPipe())
            return static_cast<double>(T.GLST[I]) - static_cast<double>(P.COVMIN) -
                   static_cast<double>(S.THICK[st.ISZ]);
        return static_cast<double>(S.HEIGHT[st.ISZ]) / 2.0 + st.ZCUP;
    }

    double slopeToRequiredLevel() const {
        return (startCrownForSize() - static_cast<double>(ctl.HCTL)) / static_cast<double>(T.PLEN[I]);
    }

    // SLOPE <- the slope from the start crown to the required end crown of the size in force.
    void slopeFromRequiredLevelForSize() {
        const Before was = before();
        requiredCrownForSize();
        st.SLOPE = slopeToRequiredLevel();
        note(Decision::SlopeFromRequiredLevel, was, [&](DesignDecision& d) { d.level = static_cast<double>(ctl.HCTL); });
    }

    double vmax() const { return P.VMAX; }
    double vmin() const { return P.VMIN; }

    // ---- first stage -----------------------------------------------------

    Step groundSlope() {
        // The pipe's first slope has none before it (the state holds the last pipe's).
        const Before was = before();
        know(&Known::slope);
        st.SGRD = (static_cast<double>(T.GLST[I]) - static_cast<double>(T.GLFN[I])) / static_cast<double>(T.PLEN[I]);
        if (ctl.SCTL != 0.0) {
            st.SLOPE = ctl.SCTL;
            note(Decision::SlopeGiven, was);
        } else {
            st.SLOPE = st.SGRD;
            if (st.SLOPE <= 0.0) st.SLOPE = kMinimumSlope;
            note(st.SGRD <= 0.0 ? Decision::SlopeMinimum : Decision::SlopeGround, was);
        }
        st.IVLIM = 0;
        st.IREDO = 0;
        return ctl.VCTL != 0.0 ? Step::GivenVelocity : Step::VelocityFromSlope;
    }

    Step givenVelocity() {
        st.VACT = ctl.VCTL;
        know(&Known::velocity);
        evaluate(st.VACT, false);
        if (sizeGiven()) {
            if (ctl.SCTL != 0.0) throw PartError(kLineControlVSD, kMsgControlVSD);
        } else if (ctl.SCTL != 0.0) {
            selectForm();
            const Before was = before();
            raiseToHydraulicRadius(st.VACT, st.SLOPE, S.HRAD, st.ISZ, S.ROUGH[st.ISZ], st.IFORM);
            if (st.ISZ != was.size) note(Decision::SizeForGivenVelocitySlope, was);
        } else {
            st.AREQ = st.Q1 / st.VACT;
            const Before was = before();
            raiseToFlowArea(st.AREQ, S.SECA, st.ISZ);
            if (st.ISZ != was.size) note(Decision::SizeForGivenVelocity, was);
        }
        return Step::GivenVelocityLoop;
    }

    Step givenVelocityLoop() {
        const Before was = before();
        slopeForVelocity();
        note(Decision::SlopeForGivenVelocity, was);
        intensityAndFlow();
        st.QCAP = static_cast<double>(S.SECA[st.ISZ]) * st.VACT;
        know(&Known::capacity);
        if (st.Q1 > st.QCAP) {
            if (sizeGiven()) throw PartError(kLineControlVD, kMsgControlVD);
            st.AREQ = st.Q1 / st.VACT;
            const Before smaller = before();
            raiseToFlowArea(st.AREQ, S.SECA, st.ISZ);
            note(Decision::SizeForCapacity, smaller);
            return Step::GivenVelocityLoop;
        }
        return Step::SecondStage;  // no velocity limits with a given velocity
    }

    Step velocityFromSlope() {
        velocityAtSlope();
        if (st.VACT < vmin()) {
            const Before was = before();
            st.VACT = vmin() * (1.0 + kVelocityMargin);
            Decision raised = Decision::SlopeForMinimumVelocity;
            if (sizeGiven()) {
                if (ctl.SCTL != 0.0) throw PartError(kLineControlSD, kMsgControlSD);
                slopeForVelocity();  // steeper slope reaches the minimum
            } else if (ctl.SCTL != 0.0) {
                // a larger section reaches the velocity at the given slope
                selectForm();
                raiseToHydraulicRadius(st.VACT, st.SLOPE, S.HRAD, st.ISZ, S.ROUGH[st.ISZ], st.IFORM);
                velocityAtSlope();
                raised = Decision::SizeForMinimumVelocity;
            } else {
                slopeForVelocity();
            }
            st.IVLIM = 2;
            note(raised, was);
        }
        if (st.VACT > vmax()) {
            const Before was = before();
            st.VACT = vmax() * (1.0 - kVelocityMargin);
            if (ctl.SCTL != 0.0) throw PartError(kLineControlS, kMsgControlS);
            slopeForVelocity();  // flatter slope holds the maximum
            st.IVLIM = 1;
            note(Decision::SlopeForMaximumVelocity, was);
        }
        return Step::FlowReevaluation;
    }

    Step flowReevaluation() {
        evaluate(st.VACT);
        if (st.Q1 <= st.QCAP) return Step::ReevaluationLoop;

        // The flow does not fit.
        if (sizeGiven()) {
            if (ctl.SCTL != 0.0) throw PartError(kLineOverFlow, kMsgOverflowGivenSlope);
            if (st.IVLIM == 1) throw PartError(kLineOverFlow, kMsgOverflowGivenSize);
        }
        const double flowAtVelocity = st.Q1;
        const double capacityAtVelocity = st.QCAP;
        const Before was = before();
        const double vTop = vmax() * (1.0 - kVelocityMargin);
        evaluate(vTop);  // only tried: VACT keeps its value
        if (st.Q1 > st.QCAP || st.IVLIM == 1 || ctl.SCTL != 0.0) {
            if (sizeGiven()) throw PartError(kLineOverFlow, kMsgOverflowGivenSize);
            // Short even at the maximum velocity, or the velocity may not be raised.
            const bool shortAtMaximum = st.Q1 > st.QCAP;
            enlarge(kLineOverFlow, kMsgOverflowSize);
            note(Decision::SizeForCapacity, was, [&](DesignDecision& d) {
                d.velocityBefore = shortAtMaximum ? vTop : was.velocity;
                d.flow = shortAtMaximum ? st.Q1 : flowAtVelocity;
                d.capacity = shortAtMaximum ? st.QCAP : capacityAtVelocity;
            });
            return Step::GroundSlope;
        }

        // Smallest velocity between the present one and the maximum at which
        // the flow fits: foreseen where it can be, else halved midpoint by midpoint.
        bool found = false;
        const VelocitySearchInput search = velocitySearch();
        if constexpr (kTraced) {
            if (trace_ != nullptr) trace_->velocitySearched(search);
        }
        if (const std::optional<VelocitySearchResult> foreseen = foreseeVelocitySearch(search)) {
            found = foreseen->found;
            if (found) {
                st.VACT = foreseen->velocity;
                evaluate(st.VACT);
            }
        } else {
            double VHI = vmax();
            double VLO = st.VACT;
            for (int trial = 0; trial < kMaxVelocityTrials; ++trial) {
                st.VACT = (VLO + VHI) * 0.5;
                evaluate(st.VACT);
                if (st.Q1 > st.QCAP) {
                    VLO = st.VACT;
                    continue;
                }
                if (VHI - VLO < kVelocitySearchTolerance) {
                    found = true;
                    break;
                }
                VHI = st.VACT;
            }
        }
        if (!found) {
            // The flow fits just inside the maximum, as tried above.
            st.VACT = vTop;
            evaluate(st.VACT);
        }
        slopeForVelocity();
        note(Decision::SlopeForCapacity, was);

        // Excess drop: the pipe would fall too far below the ground line.
        if ((st.SLOPE - st.SGRD) * static_cast<double>(T.PLEN[I]) > kExcessDropLimit) {
            const Before steep = before();
            ++st.ISZ;
            if (S.exists(st.ISZ)) {
                note(Decision::SizeForExcessDrop, steep);
                return Step::GroundSlope;
            }
            --st.ISZ;
            note(Decision::ExcessDropKept);
        }
        return Step::SecondStage;
    }

    // The search for the velocity at which the flow fits, from the present one.
    VelocitySearchInput velocitySearch() const {
        VelocitySearchInput in;
        in.PLEN = T.PLEN[I];
        in.TIN = T.TIN[I];
        in.CAVG = st.CAVG;
        in.SAREA = T.SAREA[I];
        in.SECA = S.SECA[st.ISZ];
        const int k = S.ISET[st.ISZ];
        in.IFINT = P.IFINT;
        in.A = P.RA[k];
        in.B = P.RB[k];
        in.C = P.RC[k];
        in.low = st.VACT;
        in.high = vmax();
        in.tolerance = kVelocitySearchTolerance;
        in.maxTrials = kMaxVelocityTrials;
        return in;
    }

    Step reevaluationLoop() { return st.IPASS == 0 ? Step::SecondStage : Step::ReevaluationVelocity; }

    Step reevaluationVelocity() {
        velocityAtSlope();
        evaluate(st.VACT);
        if (st.Q1 <= st.QCAP) return Step::SecondStage;
        if (sizeGiven()) throw PartError(kLineControlHLDB, kMsgControlHLDB);
        const Before was = before();
        enlarge(kLineOverFlow, kMsgOverflowSize);
        note(Decision::SizeForCapacity, was);
        if (ctl.HCTL != 0.0f) slopeFromRequiredLevelForSize();
        st.IVLIM = 0;
        if (st.SLOPE <= 0.0) throw PartError(kLineControlL, kMsgControlL);
        return Step::ReevaluationVelocity;
    }

    // ---- second stage: actual velocity and limits ------------------------

    void actualVelocity() {
        // A pipe without flow (no catchment at all) has no part-full depth:
        // it keeps its full-section velocity.
        if (st.Q1 <= 0.0) return;
        for (int ITER = 1; ITER <= kActualVelocityPasses; ++ITER) {
            st.AREQ = st.Q1 / st.VACT;
            double PWET;
            const double D = S.WIDTH[st.ISZ];
            if (S.NBAR[st.ISZ] > 0) {
                const double N = S.NBAR[st.ISZ];
                PWET = N * (D + 2.0 * (st.AREQ / N) / D);
            } else {
                const double THETA = dryAngle(D, st.AREQ);
                PWET = (2.0 * kPi - THETA) * D / 2.0;
            }
            const float RPART = stored(st.AREQ / PWET);
            selectForm();
            st.VACT = sectionVelocity(RPART, st.SLOPE, S.ROUGH[st.ISZ], st.IFORM);
            requirePositive(c_, "Part-full velocity", st.VACT, " m/s");
            evaluate(st.VACT, false);
        }
    }

    Step secondStage() {
        st.VFULL = st.VACT;
        if (P.IRPT == 1) {
            if (st.IREDO != 1) st.IVLIM = 0;
            actualVelocity();
            note(Decision::ActualVelocity, [&](DesignDecision& d) { d.velocityBefore = st.VFULL; });
            if (st.IPASS == 0) return limitsFirstEvaluation();
        }
        if (st.IPASS != 0) return limitsReevaluation();
        return Step::Elevations;
    }

    // A velocity above the maximum met again in exactly the same state: the
    // passes would repeat it for ever. When it lies above the maximum only
    // by the precision of the slope search, it stands at the maximum.
    bool aboveMaximumAgain() {
        const AboveMaximum now{st.ISZ, st.IPASS, st.SLOPE, st.VACT, st.VFULL};
        for (const AboveMaximum& seen : aboveMaximum_) {
            if (seen == now) {
                if (st.VACT - vmax() > kLimitPrecision * vmax())
                    fail("    Error !! Velocity cannot be held to the maximum, pipe ");
                return true;
            }
        }
        aboveMaximum_.push_back(now);
        return false;
    }

    Step limitsFirstEvaluation() {
        if (st.VACT > vmax()) {
            if (aboveMaximumAgain()) {
                st.IVLIM = 1;
                note(Decision::VelocityStandsAtMaximum);
                return Step::Elevations;
            }
            if (ctl.SCTL != 0.0) throw PartError(kLineControlS, kMsgControlS);
            if (ctl.VCTL != 0.0) throw PartError(kLineControlV, kMsgControlV);
            const Before was = before();
            const double VADJ = vmax() - std::fabs(st.VACT - st.VFULL);
            st.VACT = VADJ;
            slopeForVelocity();
            st.IVLIM = 1;
            st.IREDO = 1;
            note(Decision::SlopeForMaximumVelocity, was);
            return Step::FlowReevaluation;
        }
        if (st.VACT < vmin()) {
            if (ctl.VCTL != 0.0) throw PartError(kLineControlV, kMsgControlV);
            const Before was = before();
            if (ctl.SCTL != 0.0) {
                if (sizeGiven()) throw PartError(kLineControlHLDB, kMsgControlHLDB);
                enlarge(kLineControlHL, kMsgControlHLSize);
                note(Decision::SizeForMinimumVelocity, was);
            }
            const double reached = st.VACT;
            const double reachedSlope = st.SLOPE;
            st.VACT = st.VFULL + std::fabs(st.VFULL - st.VACT);
            slopeForVelocity();  // replaces a given slope too
            if (st.SLOPE > kSteepestSlope) minimumNotReached(reached, reachedSlope);
            st.IVLIM = 2;
            st.IREDO = 1;
            note(Decision::SlopeForMinimumVelocity, was);
            return Step::FlowReevaluation;
        }
        return Step::Elevations;
    }

    // The flow is too small for the section: at part-full depth the velocity
    // stays below VMIN up to the steepest slope a sewer may have.
    [[noreturn]] void minimumNotReached(double reached, double slope) const {
        const std::string text = "    " + sectionText(S, st.ISZ) + ": " + fixedText(reached, 3) +
                                 " m/s part-full at a slope of " + fixedText(slope * 1000.0, 1) + " o/oo, VMIN " +
                                 fixedText(vmin(), 3) + " m/s.";
        const std::string steepest =
            "    A steeper slope than " + fixedText(kSteepestSlope * 1000.0, 0) + " o/oo would be needed.";
        throw PartError("    Error !! VMIN cannot be reached part-full, pipe " + pipeName(c_), 0,
                        {text, steepest, "    Give a smaller section (D or B, or in the size table) or a lower VMIN."});
    }

    Step limitsReevaluation() {
        if (st.VACT > vmax()) {
            st.IVLIM = 1;
            if (aboveMaximumAgain()) {
                note(Decision::VelocityStandsAtMaximum);
                return Step::Elevations;
            }
            const Before was = before();
            if (P.IRPT == 1)
                st.VACT = st.VACT > st.VFULL ? vmax() - (st.VACT - st.VFULL) : vmax();
            else
                st.VACT = (1.0 - kVelocityMargin) * vmax();
            slopeForVelocity();
            note(Decision::SlopeForMaximumVelocity, was);
            return Step::ReevaluationLoop;
        }
        if (st.VACT < vmin()) {
            if (sizeGiven()) throw PartError(kLineControlHLDB, kMsgControlHLDB);
            const Before was = before();
            enlarge(kLineControlHL, kMsgControlHLSize);
            note(Decision::SizeForMinimumVelocity, was);
            if (ctl.HCTL != 0.0f) slopeFromRequiredLevelForSize();
            if (st.SLOPE <= 0.0) throw PartError(kLineControlL, kMsgControlL);
            st.IVLIM = 0;
            return Step::ReevaluationLoop;
        }
        return Step::Elevations;
    }

    // ---- second stage: elevations, cover and drops -----------------------

    void startCrown() {
        if (headPipe()) {
            T.CRST[I] = stored(static_cast<double>(T.GLST[I]) - static_cast<double>(P.COVMIN) -
                               static_cast<double>(S.THICK[st.ISZ]));
            note(Decision::StartCrownHead, [&](DesignDecision& d) { d.level = static_cast<double>(T.CRST[I]); });
            return;
        }
        // The upstream pipe with the lowest end invert; the first of equal inverts wins.
        std::int32_t KLOW = T.LINK(1, I);
        for (std::int32_t KNEXT = T.LINK(3, KLOW); KNEXT != 0; KNEXT = T.LINK(3, KNEXT)) {
            const float ZINV1 = stored(static_cast<double>(T.CRFN[KLOW]) - static_cast<double>(S.HEIGHT[T.ISIZE[KLOW]]));
            const float ZINV2 =
                stored(static_cast<double>(T.CRFN[KNEXT]) - static_cast<double>(S.HEIGHT[T.ISIZE[KNEXT]]));
            if (ZINV1 > ZINV2) KLOW = KNEXT;
        }
        if (P.ICONN == 1) {
            T.CRST[I] = T.CRFN[KLOW];
        } else {
            st.ZCUP = static_cast<double>(T.CRFN[KLOW]) - static_cast<double>(S.HEIGHT[T.ISIZE[KLOW]]) / 2.0;
            T.CRST[I] = stored(static_cast<double>(S.HEIGHT[st.ISZ]) / 2.0 + st.ZCUP);
        }
        note(P.ICONN == 1 ? Decision::StartCrownJunction : Decision::StartCrownCentreLine, [&](DesignDecision& d) {
            d.level = static_cast<double>(T.CRST[I]);
            d.upstream = KLOW;
        });
    }

    // A slope taken from the required end level, and the re-evaluation it orders.
    Step reevaluateToRequiredLevel() {
        slopeFromRequiredLevelForSize();
        if (st.SLOPE <= 0.0) throw PartError(kLineControlHL, kMsgControlHLSlope);
        st.IPASS = 2;
        st.IVLIM = 0;
        st.IREDO = 1;
        return Step::ReevaluationLoop;
    }

    Step elevations() {
        // The crown at both ends.
        startCrown();
        T.CRFN[I] = stored(static_cast<double>(T.CRST[I]) - static_cast<double>(T.PLEN[I]) * st.SLOPE);

        // The cover at the final node; missing cover becomes a drop.
        st.DROP = 0.0f;
        know(&Known::drop);
        if (st.IPASS != 2) {
            const double C = static_cast<double>(T.GLFN[I]) - static_cast<double>(T.CRFN[I]) -
                             static_cast<double>(S.THICK[st.ISZ]);
            if (C < static_cast<double>(P.COVMIN)) {
                st.DROP = stored(static_cast<double>(P.COVMIN) - C);
                T.CRFN[I] = stored(static_cast<double>(T.CRFN[I]) - static_cast<double>(st.DROP));
                note(Decision::DropForCover, [&](DesignDecision& d) { d.level = static_cast<double>(T.CRFN[I]); });
            }
        }

        // The required level at the final node.
        requiredCrownForSize();
        if (ctl.HCTL != 0.0f) {
            if (T.CRFN[I] >= ctl.HCTL) {
                if (ctl.VCTL != 0.0 || ctl.SCTL != 0.0 || st.IVLIM == 1) {
                    st.DROP = stored(static_cast<double>(st.DROP) +
                                     (static_cast<double>(T.CRFN[I]) - static_cast<double>(ctl.HCTL)));
                    T.CRFN[I] = ctl.HCTL;
                    note(Decision::DropForRequiredLevel, [&](DesignDecision& d) { d.level = static_cast<double>(ctl.HCTL); });
                } else if (st.IPASS != 0) {
                    // An end crown at the required level meets it, as does one
                    // the listing's two decimals show at it: nothing missed.
                    if (std::fabs(static_cast<double>(T.CRFN[I]) - static_cast<double>(ctl.HCTL)) >= kLevelShown)
                        noteRequiredLevelNotMet();
                    return finish();
                } else {
                    if (!sizeGiven()) {
                        const Before was = before();
                        MAXIX(T, I, st.ISZ);
                        note(Decision::SizeBackForRequiredLevel, was);
                    }
                    return reevaluateToRequiredLevel();
                }
            } else {
                const double E = static_cast<double>(ctl.HCTL) - static_cast<double>(T.CRFN[I]);
                if (static_cast<double>(st.DROP) >= E) {
                    st.DROP = stored(static_cast<double>(st.DROP) - E);
                    T.CRFN[I] = ctl.HCTL;
                    note(Decision::DropTakenBackForRequiredLevel,
                         [&](DesignDecision& d) { d.level = static_cast<double>(ctl.HCTL); });
                } else if (st.IPASS != 0) {
                    noteRequiredLevelNotMet();
                    return finish();
                } else {
                    if (ctl.VCTL != 0.0 || ctl.SCTL != 0.0) throw PartError(kLineControlVorS, kMsgControlVorS);
                    if (st.IVLIM == 2) {
                        if (sizeGiven()) throw PartError(kLineControlHLDB, kMsgControlHLDB);
                        const Before was = before();
                        ++st.ISZ;
                        note(Decision::SizeForRequiredLevel, was);
                    }
                    if (!S.exists(st.ISZ)) throw PartError(kLineControlHL, kMsgControlHLSize);
                    return reevaluateToRequiredLevel();
                }
            }
        }

        // A drop with a free slope becomes a steeper slope.
        if (st.DROP != 0.0f && st.IVLIM != 1 && st.IPASS == 0 && ctl.SCTL == 0.0 && ctl.VCTL == 0.0) {
            const Before was = before();
            st.SLOPE = (static_cast<double>(T.CRST[I]) - static_cast<double>(T.CRFN[I])) / static_cast<double>(T.PLEN[I]);
            st.IPASS = 1;
            st.IREDO = 1;
            note(Decision::SlopeFromDrop, was);
            return Step::ReevaluationLoop;
        }
        return finish();
    }

    void noteRequiredLevelNotMet() {
        note(Decision::RequiredLevelNotMet, [&](DesignDecision& d) { d.level = static_cast<double>(ctl.HCTL); });
    }

    Step finish() {
        st.IPASS = 0;
        T.ISIZE[I] = st.ISZ;
        if constexpr (kTraced) {
            // The full-section capacity at the final slope, as the listing shows it.
            const double fullCapacity = static_cast<double>(S.SECA[st.ISZ]) * st.VFULL;
            note(Decision::Finished, [&](DesignDecision& d) { d.capacity = fullCapacity; });
            if (st.Q1 > fullCapacity)
                note(Decision::FlowAboveFullCapacity, [&](DesignDecision& d) { d.capacity = fullCapacity; });
        }
        return Step::Finished;
    }
};

}  // namespace

[[noreturn]] void noDesignValue(const PipeDesignContext& c, const char* what, double value, const char* unit) {
    throw PartError("    Error !! " + std::string(what) + " " + valueText(value) + unit +
                        " is no positive number, pipe " + pipeName(c),
                    0, {"    Check the header's formula constants and limits and the pipe's values."});
}

void evaluateFlow(PipeDesignContext& c, double v, bool withCapacity) {
    DesignState& st = c.state;
    PipeTable& T = c.pipes;
    const std::int32_t I = st.IPIPE;
    requirePositive(c, "Velocity", v, " m/s");
    T.TFLOW[I] = static_cast<float>(static_cast<double>(T.PLEN[I]) / (kSecondsPerMinute * v));
    st.TCON = static_cast<double>(T.TIN[I]) + static_cast<double>(T.TFLOW[I]);
    const int k = c.sizes.ISET[st.ISZ];
    st.RINT = rainfallIntensity(c.params.IFINT, c.params.RA[k], c.params.RB[k], c.params.RC[k], st.TCON);
    requirePositive(c, "Rainfall intensity", st.RINT, " mm/h");
    st.Q1 = rationalFlow(st.CAVG, st.RINT, T.SAREA[I]);
    requireFlow(c);
    if (withCapacity) st.QCAP = static_cast<double>(c.sizes.SECA[st.ISZ]) * v;
}

void checkFlow(const PipeDesignContext& c) {
    const DesignState& st = c.state;
    const bool runoff = st.CAVG > 0.0f && c.pipes.SAREA[st.IPIPE] > 0.0f;
    if (!std::isfinite(st.Q1) || st.Q1 < 0.0 || (runoff && st.Q1 == 0.0)) noDesignValue(c, "Flow Q1", st.Q1, " m3/s");
}

void requireFinishedValues(const PipeDesignContext& c) {
    const DesignState& st = c.state;
    const PipeTable& T = c.pipes;
    const std::int32_t I = st.IPIPE;
    requirePositive(c, "Velocity", st.VACT, " m/s");
    requirePositive(c, "Full-section velocity", st.VFULL, " m/s");
    requirePositive(c, "Slope", st.SLOPE, "");
    requirePositive(c, "Rainfall intensity", st.RINT, " mm/h");
    requireFlow(c);
    const struct {
        const char* what;
        double value;
        const char* unit;
    } levels[] = {{"Flow time", T.TFLOW[I], " min"},
                  {"Start crown", T.CRST[I], " m"},
                  {"End crown", T.CRFN[I], " m"},
                  {"Drop", st.DROP, " m"}};
    for (const auto& l : levels)
        if (!std::isfinite(l.value)) noDesignValue(c, l.what, l.value, l.unit);
    // A pipe that falls more than its length is no sewer (a roughness far
    // beyond any pipe's, say, gives slopes of thousands per mille).
    if (st.SLOPE > kSteepestSlope) {
        throw PartError("    Error !! Slope " + valueText(st.SLOPE * kPerMille) + " o/oo: the pipe falls more than its length, pipe " +
                            pipeName(c),
                        0, {"    Check the header's roughness and velocity limits and the pipe's levels and controls."});
    }
}

void designPipe(PipeDesignContext& context) {
    if (context.trace != nullptr)
        PipeDesigner<true>(context).run();
    else
        PipeDesigner<false>(context).run();
}

}  // namespace talm
