// The message routine and the error procedure.
//
// The message file holds numbered records: columns 1-2 the number (I2), columns
// 3-72 the text (A70). A message is the first record with its number and the
// records right behind it whose number is 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/errors.h"
#include "records/console.h"
#include "records/text_file.h"

namespace talm {

inline constexpr const char* kMessageFileName = "MESSAGE";

// Opens the first of `candidates` that can be read; nothing if none can.
std::optional<TextReader> openMessageFile(const std::vector<std::string>& candidates);

// MASSG: shows message `number` on the console, each record as "(5X,A70)";
// true when it showed the message. A record whose number cannot be read is
// passed over. Without a message file one line says so where the
// explanation would stand.
bool MASSG(Console& console, TextReader* messageFile, int number);

// Shows an immediate stop: its records, then its explanation (if numbered);
// the stop's unexplained() records stand before the missing-file line, or
// after a lookup that found nothing.
void showRunStop(Console& console, TextReader* messageFile, const RunStop& stop);

enum class AfterError { NextPart, Stop };

// The error procedure: bell line, message line, explanation; while another
// part follows (MORE = 1) the prompt "  Next Part Continue... (Y/N) ? ", and
// the answer is read into PART. Only a capital "Y" first goes on.
AfterError errorProcedure(Console& console, TextReader* messageFile, const PartError& error, int MORE,
                          char& PART);

}  // namespace talm
