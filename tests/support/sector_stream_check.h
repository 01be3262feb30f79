// The test programs' check of audio read from the bench's discs: whole
// sectors, in order, each the one its LBA names (sector_pattern.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sector_pattern.h"

// The PCM holds sectors first, first + 1, ... of the disc, count of them.
inline ::testing::AssertionResult HoldsSectors(const std::vector<uint8_t>& pcm, uint32_t first, uint32_t count) {
  constexpr size_t kSector = 2352;
  if (pcm.size() != size_t{count} * kSector)
    return ::testing::AssertionFailure() << pcm.size() / kSector << " sectors (+" << pcm.size() % kSector
                                         << " bytes) instead of " << count;
  std::string fault = CheckSectorStream(pcm.data(), pcm.size(), first);
  if (!fault.empty()) return ::testing::AssertionFailure() << fault;
  return ::testing::AssertionSuccess();
}
