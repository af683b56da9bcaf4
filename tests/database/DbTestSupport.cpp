/*
 * Creates the environment on first use and hands it to GoogleTest during static initialisation,
 * before any test runs.
 */
#include "tests/database/DbTestSupport.h"

namespace {
const auto* const registered =
    ::testing::AddGlobalTestEnvironment(&DatabaseTestEnvironment::instance());
}

DatabaseTestEnvironment& DatabaseTestEnvironment::instance() {
  // Owned by GoogleTest once registered.
  static auto* env = new DatabaseTestEnvironment;
  return *env;
}
