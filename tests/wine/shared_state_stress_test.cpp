// The exports from several threads at once while the disc changes, on each
// interface, for a few seconds (bench/threads_bench.cpp runs it for longer):
// no crash, no hang, no answer of the other disc, no rip mixing two discs.
#include <gtest/gtest.h>

#include <string>

#include "config/read_options.h"
#include "every_interface.h"
#include "win32/local_disc_db.h"
#include "win32/scratch_copy_tests.h"
#include "win32/shared_state_stress.h"

namespace {

class SharedStateStress : public ::testing::TestWithParam<uint8_t> {};

std::string InterfaceName(const ::testing::TestParamInfo<uint8_t>& info) { return InterfaceNames[info.param]; }

TEST_P(SharedStateStress, EveryAnswerIsTheDiscsWhileItStandsStill) {
  StressCounts counts = RunSharedStateStress(GetParam(), 4000, 300, 3, 2);
  EXPECT_EQ(counts.hung_workers, 0u) << counts.first_fault;
  EXPECT_EQ(counts.wrong_answers, 0u) << counts.first_fault;
  EXPECT_EQ(counts.mixed_rips, 0u) << counts.first_fault;
  // The run did what it is for.
  EXPECT_GE(counts.swaps, 5u);
  EXPECT_GT(counts.titles_named, 0u);
  EXPECT_GT(counts.fields, 0u);
  EXPECT_GT(counts.rips + counts.rips_ended, 0u);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, SharedStateStress, ::testing::ValuesIn(kEveryInterface), InterfaceName);

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
