#include <gtest/gtest.h>

#include "records/fixed_io.h"

namespace talm {
TEST(Placeholder, Builds) { SUCCEED(); }
}  // namespace talm
