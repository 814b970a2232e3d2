// Code page 949 text of the input (road and node names) as UTF-8, for the
// exports whose formats are read as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace talm {

// Code page 949 bytes -> UTF-8. ASCII passes unchanged; a byte that does not
// begin a valid character is written as "\xNN" so that nothing is lost.
std::string cp949ToUtf8(std::string_view cp949);

}  // namespace talm
