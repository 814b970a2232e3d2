// Code page 949 (Korean) text for the program's own headings and banners.
//
// The program's Korean texts are written in UTF-8 in the source for reading
// and turned into code page 949 bytes before they are formatted or written,
// so that column and H counts are bytes. Only the Hangul syllables the
// program uses are known; any other non-ASCII character is a programming
// error.
#pragma once

#include <string>
#include <string_view>

namespace talm {

// UTF-8 text -> code page 949 bytes. ASCII passes unchanged; throws
// std::invalid_argument for a character outside the program's table.
std::string toCp949(std::string_view utf8);

}  // namespace talm
