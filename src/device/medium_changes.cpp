#include "device/medium_changes.h"

#include <atomic>

#include "device/read_retry.h"

namespace {

constexpr uint8_t kAscMediumMayHaveChanged = 0x28;

std::atomic<uint32_t> g_counts[26];

std::atomic<uint32_t>* CountOf(std::string_view drive) {
  if (drive.size() != 2 || drive[1] != ':') return nullptr;
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return nullptr;
  return &g_counts[letter - 'A'];
}

}  // namespace

uint32_t MediumChangeCount(std::string_view drive) {
  std::atomic<uint32_t>* count = CountOf(drive);
  return count ? count->load() : 0;
}

void RaiseMediumChangeCount(std::string_view drive) {
  if (std::atomic<uint32_t>* count = CountOf(drive)) ++*count;
}

bool IsMediumChange(const TDriveOutcome& outcome) {
  if (outcome.result == TDriveResult::SystemError) return outcome.system_error == kErrorMediaChanged;
  return outcome.result == TDriveResult::Sense && outcome.sense_key == kSenseUnitAttention &&
         outcome.asc == kAscMediumMayHaveChanged;
}
