// Message numbers of the message file and the program's one-line messages.
#pragma once

namespace talm {

// Numbers of the explanations in the message file "MESSAGE".
enum MessageNumber : int {
    kMsgSizeRange = 1,           // smallest admitted circular size above the largest
    kMsgStartDouble = 2,         // two pipes with the same start node
    kMsgControlV = 3,            // actual velocity outside the limits with V given
    kMsgStartEqualsFinal = 4,    // start node equals final node
    kMsgStartNotFound = 5,       // first pipe of a part without a start node
    kMsgDataMissing = 6,         // unreadable pipe record
    kMsgControlSign = 7,         // undefined control letter; H and L both given
    kMsgDiameterNotListed = 8,   // D not among the circular sizes
    kMsgBoxNotListed = 9,        // B not among the box products
    kMsgControlSD = 10,          // velocity below minimum with S and D/B given
    kMsgControlDB = 11,          // D and B both given
    kMsgControlVSD = 12,         // V, S and D/B given together
    kMsgControlS = 13,           // velocity above maximum with S given
    kMsgControlVD = 14,          // V with D/B: capacity too small
    kMsgOverflowSize = 15,       // no larger size in the table
    kMsgOverflowGivenSize = 16,  // the size fixed by D or B would have to grow
    kMsgOverflowGivenSlope = 17, // capacity too small with S and D/B given
    kMsgControlVorS = 19,        // end below the required level with V or S given
    kMsgControlHLSlope = 20,     // slope from the required level not positive
    kMsgControlHLSize = 21,      // size must grow beyond the table
    kMsgControlHLDB = 22,        // size fixed by D or B must grow in a re-evaluation
    kMsgControlL = 23,           // slope from the required level not positive (re-evaluation)
};

// The program's one-line messages, written exactly so, blanks included.
inline constexpr const char* kLineSizeRange = "    Error !! Maximam size < Minimam size ";
inline constexpr const char* kLineStartDouble = "Error !!  Start Number is Double ";
inline constexpr const char* kLineStartEqualsFinal = "Error !!  Start and Final number are Equal";
inline constexpr const char* kLineStartNotFound = "    Error !! Start not find  - ";
inline constexpr const char* kLineDataMissing = "    Error !! Data input missing ";
inline constexpr const char* kLineControlSign = "  Error !!  Indefind Controll Sign ";
inline constexpr const char* kLineControlInvalid = "    Error !! Controll Value is Invalid ";
inline constexpr const char* kLineControlV = "    Error !! Controll V over range ";
inline constexpr const char* kLineControlSD = "    Error !! Controll S D is Over range ";
inline constexpr const char* kLineControlVSD = "    Error !! Controll V S D is Over range ";
inline constexpr const char* kLineControlS = "    Error !! Controll S is Over range ";
inline constexpr const char* kLineControlVD = "    Error !! Controll V D is Over range ";
inline constexpr const char* kLineOverFlow = "    Error !! Over flow ";
inline constexpr const char* kLineOverflowSearch = "    Error !! Overflow";
inline constexpr const char* kLineControlVorS = "    Error !! Controll V or S over range ";
inline constexpr const char* kLineControlHL = "    Error !! Controll H or L over range";
inline constexpr const char* kLineControlHLDB = "    Error !! Controll H or L or D or B over range";
inline constexpr const char* kLineControlL = "    Error !! Controll L over range";
inline constexpr const char* kLinePartNotFound = "    Error !! Part not find ";
inline constexpr const char* kLineLastPart = "   Last Part = ";

}  // namespace talm
