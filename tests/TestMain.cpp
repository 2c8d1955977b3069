#include <gtest/gtest.h>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rb::Log::SetStderrLevel(rb::LogLevel::Warning);
  return RUN_ALL_TESTS();
}
