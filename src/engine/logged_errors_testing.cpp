// Linked into every test program: a test context's report of undeclared or missing error lines
// becomes a failure of the running test.
#include <gtest/gtest.h>

#include "engine/context.h"

namespace {
const bool installed = [] {
  engine::ScopedTestContext::FailureReporter() = [](const std::string& report) { ADD_FAILURE() << report; };
  return true;
}();
}  // namespace
