#include "conversion/readda.h"

namespace talm {

void READDA(TextReader&, const std::string&, Console&) {}

}  // namespace talm
