// Conversion of the free-form network lines into fixed-column records.
#pragma once

#include <string>
#include <vector>

#include "records/console.h"
#include "records/text_file.h"

namespace talm {

// READDA: converts every part of `input` (positioned just after the design
// header) into the converted work file `convertedPath`, one record per pipe
// line, with the part-mark, "ENDPT" and "ENDFL" records.
// Throws RunStop for an undefined control letter (message 7), for a file
// without a part (the converted file is then deleted) and for a network line
// with non-blank characters beyond column 100 (the converted file written so
// far stays on disk in both of these cases).
// Tabs in network lines count as blanks. A later part line without a mark
// ends the conversion there: the file then ends with "ENDPT" and "ENDFL".
// The stops name the input line at fault (RunStop::record).
struct ConversionResult {
    // inputLine[r - 1]: the line of the input file that record r of the
    // converted file comes from (0 for the closing "ENDFL" of the file's end).
    std::vector<int> inputLine;
    // The later part line without a mark ("Part not find"); 0 when none.
    int partWithoutMarkLine = 0;
};
ConversionResult READDA(TextReader& input, const std::string& convertedPath, Console& console);

}  // namespace talm
