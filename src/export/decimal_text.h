// Numbers as the drawings and the HTML report show them: a fixed number of
// decimals, rounded from the exact binary value as the listing rounds.
#pragma once

#include <string>

namespace talm {

// `value` with `decimals` decimals ("-0.00" shows as "0.00").
std::string decimalText(double value, int decimals);

// A single value as the shortest decimal that reads back to it (0.3, not
// 0.30000001192092896), held as the double of that decimal.
double shortestDecimal(float value);

}  // namespace talm
