// Page start and column headings of the design listing, and list-directed
// control records written to a file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "records/console.h"
#include "records/text_file.h"

namespace talm {

constexpr std::int32_t kActualVelocityReport = 1;  // IRPT: part-full velocities, 307-column listing

// One list-directed record to a file, laid out as on the console: a blank
// (the carriage-control column, written like any other character in a file),
// then the items. Longer output than a list-directed line holds goes on to
// further records.
void writeListDirected(TextWriter& out, std::initializer_list<Console::ListItem> items);

// NEWPAG: LINES = 0, six empty records, then the printer's page-start
// sequence ESC "S" as a list-directed record.
void NEWPAG(TextWriter& listing, std::int32_t& LINES);

// The printer's page-end sequence FF ESC "s" as a list-directed record.
void endPage(TextWriter& listing);

// A listing record without the printer's control sequences, for a listing
// that goes to no such printer: the page-start record is left out (false),
// the page-end record keeps its form feed; every other record is unchanged.
bool withoutPrinterCodes(std::string& record);

// TITLE: the six heading records, 307 columns wide for the actual-velocity
// report (IRPT = 1), 287 columns otherwise.
void TITLE(TextWriter& listing, std::int32_t IRPT);

}  // namespace talm
