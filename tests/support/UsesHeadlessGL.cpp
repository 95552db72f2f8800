// Linked into a test program whose tests draw: registers the program's one shared context.
#include "tests/support/HeadlessGL.h"

namespace {

[[maybe_unused]] const bool kUsesGL = kovra::test::useHeadlessGL();

} // namespace
