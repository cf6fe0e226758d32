// The entry of every test binary: the program's services are installed as
// the console program installs them, then GoogleTest runs.
#include <gtest/gtest.h>

#include "tags/TagParser.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  brix::InstallTagLanguage();
  return RUN_ALL_TESTS();
}
