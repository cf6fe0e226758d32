// The entry of every test binary. Every test starts from a fresh program
// state, so no test resets anything by hand.
#include <gtest/gtest.h>

#include "support/TestEnv.h"

namespace {

class TFreshProgramState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& /*info*/) override { brix::testing::ResetProgramState(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshProgramState);
  return RUN_ALL_TESTS();
}
