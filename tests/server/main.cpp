#include <gtest/gtest.h>

#include "base/log.h"

int main(int argc, char **argv) {
  check_mode = 1;  // the recorder's code path logs nothing
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
