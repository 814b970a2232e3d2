// The results of a designed part, built once after the part's design from
// the engine's own values (pipe table, result and control records, size
// table, design trace), never by reading the listing back. Every export
// reads only this model.
//
// Precision: every value is held at the precision the design stores it
// (float where the pipe table, the size table or a result-record field is
// single, double where it is double), so that an export can print it at
// full precision or at the listing's decimals with the listing's digits.
// Texts (road and node names) are the bytes of the input, code page 949.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design_trace.h"
#include "header/design_params.h"
#include "network/work_records.h"

namespace talm {

// What governed a pipe's size and slope, as one word (see governing.h).
enum class Governing : std::uint8_t {
    Capacity,       // "capacity": the section and slope carry the design flow
    MinVelocity,    // "min-velocity": steepened or enlarged to reach the minimum velocity
    MaxVelocity,    // "max-velocity": flattened to hold the maximum velocity
    Cover,          // "cover": steepened or dropped for the minimum cover at the final node
    RequiredLevel,  // "required-level": slope or levels from the required level H or L
    GivenSize,      // "given-size": the diameter D or box B given
    GivenSlope,     // "given-slope": the slope S given
    GivenVelocity,  // "given-velocity": the velocity V given
};

// The word of `g`: "capacity", "min-velocity", ...
std::string_view governingWord(Governing g);

// The name of a design decision: "size-for-capacity", "slope-from-drop", ...
std::string_view decisionName(Decision d);

// A section of the size table.
struct SectionResult {
    std::int32_t index = 0;    // size-table index (1-based)
    std::int32_t cells = 0;    // number of box cells; 0 = circular pipe
    float width = 0.0f;        // inner diameter, or inner width of one cell (m)
    float height = 0.0f;       // inner height (m); the diameter for a pipe
    float thickness = 0.0f;    // wall thickness (m)
    float flowArea = 0.0f;     // design flow area SECA (m2)
    float hydraulicRadius = 0.0f;  // design hydraulic radius HRAD (m)
    float roughness = 0.0f;    // roughness coefficient n (-)
    std::string text;          // "D600" (diameter in mm) or "2@2.0x2.0" (cells@width x height, m)
};

// One designed pipe: every value of its detail line, and what the listing
// leaves out.
struct PipeResult {
    // Where the pipe lies.
    char part = ' ';                // part mark
    std::int32_t index = 0;         // pipe index: position of its line in the part, from 1
    std::int32_t designOrder = 0;   // 1 for the first pipe designed in the part
    std::string road;               // road name, 12 bytes as read
    std::string startNode;          // start-node number, 5 characters as read (blanks kept)
    std::string finalNode;          // final-node number, 5 characters as read
    std::int32_t downstream = 0;    // index of the pipe it flows into; 0 at an outlet

    // Catchment, times and flow.
    float ownArea = 0.0f;           // own catchment area, without the external area (ha)
    float externalArea = 0.0f;      // external inflow area O (ha)
    float cumulativeArea = 0.0f;    // catchment area of the pipe and all pipes upstream, SAREA (ha)
    float runoffCoefficient = 0.0f; // average runoff coefficient CAVG (-)
    float length = 0.0f;            // PLEN (m)
    float inletTime = 0.0f;         // T1, TIN (min)
    float flowTime = 0.0f;          // T2, TFLOW (min)
    double concentrationTime = 0.0; // T = T1 + T2, TCON (min)
    double rainfallIntensity = 0.0; // RINT (mm/h)
    double designFlow = 0.0;        // Q1 (m3/s)

    // Section and hydraulics.
    SectionResult section;
    double velocity = 0.0;          // VACT: part-full velocity with the actual-velocity report, else full (m/s)
    double fullVelocity = 0.0;      // VFULL: full-section velocity at the pipe's slope (m/s)
    double fullCapacity = 0.0;      // QCAP = SECA x VFULL (m3/s)
    double greatestFlow = 0.0;      // QMAX: greatest part-full flow of a circular pipe; QCAP for a box (m3/s)
    double flowRatio = 0.0;         // Q1 / QCAP (-); above 1 the design flow exceeds the full section
    std::int32_t velocityLimit = 0; // IVLIM: 0 none, 1 held to the maximum, 2 raised to the minimum

    // Slopes and levels.
    double slope = 0.0;             // pipe slope (fraction)
    double slopePerMille = 0.0;     // SLPM (per mille)
    double groundSlope = 0.0;       // (GLST - GLFN) / PLEN (fraction)
    double groundSlopePerMille = 0.0;  // GSLPM (per mille)
    float groundStart = 0.0f;       // GLST (m)
    float groundEnd = 0.0f;         // GLFN (m)
    float crownStart = 0.0f;        // CRST: crown at the start node, before the drop (m)
    float crownEnd = 0.0f;          // CRFN (m)
    float invertStart = 0.0f;       // INVS = CRST - height (m)
    float invertEnd = 0.0f;         // INVE (m)
    float coverStart = 0.0f;        // COVS = GLST - CRST - wall (m)
    float coverEnd = 0.0f;          // COVE (m)
    float drop = 0.0f;              // drop at the start node: the pipe's crown begins this far below CRST (m)

    // The control values of the pipe's line (0 = not given; the road is in `road`).
    ControlRecord controls;

    // What governed, and every decision of the design in order; both empty
    // when the design was not traced.
    std::optional<Governing> governing;
    std::vector<DesignDecision> trace;
};

// Length of the part's pipes of one size, as the length summary prints it.
struct SizeLength {
    SectionResult section;
    float length = 0.0f;            // m, added in pipe order in single precision
};

// An outlet of the part: the last pipe of one tree.
struct OutletResult {
    std::int32_t pipe = 0;          // pipe index
    std::string node;               // final-node number, 5 characters
    float cumulativeArea = 0.0f;    // catchment area drained (ha)
    double designFlow = 0.0;        // Q1 of the outlet pipe (m3/s)
};

// One part of the run: designed, or failed with its error.
struct PartResult {
    std::int32_t number = 0;        // position of the part in the run, from 1
    char mark = ' ';                // part mark
    bool designed = false;          // false: the design stopped with `error`

    // A designed part.
    std::vector<PipeResult> pipes;  // in pipe-index order
    std::vector<OutletResult> outlets;  // in outlet order
    std::vector<SizeLength> lengths;    // per size used, in size-table order
    float totalLength = 0.0f;       // sum of `lengths` in single precision, as the summary's total (m)
    double totalOwnArea = 0.0;      // sum of the pipes' own areas (ha)
    double totalExternalArea = 0.0; // sum of the external areas (ha)

    // A failed part.
    std::string error;              // the program's one-line message, blanks around it removed
    std::int32_t message = 0;       // message number of the message file; 0 for none
    std::int32_t failedPipe = 0;    // index of the pipe whose design failed; 0 if none
    std::string failedStartNode;    // its start-node number (5 characters)
    std::string failedFinalNode;    // its final-node number
    std::vector<DesignDecision> failedTrace;  // its decisions up to the error (when traced)
};

// A whole run: what every export writes about.
struct RunResults {
    std::string program = "TALM";   // program name
    std::string version;            // program version
    std::string inputFile;          // the input file as named by the user
    DesignParams params;            // design parameters of the header
    SizeTable sizes;                // the size table of the header
    std::vector<PartResult> parts;  // every part read, designed or failed, in input order
};

}  // namespace talm
