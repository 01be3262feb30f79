#include "disc/win32/pregap_audio.h"

#include "device/aligned_buffer.h"
#include "device/toc.h"
#include "disc/hidden_track.h"

namespace {

// Aligned for any ASPI adapter's mask.
constexpr uint16_t kAnyAlignment = 0x0FFF;

}  // namespace

bool PregapHoldsAudio(const TDriveOps& ops, const TDriveAddress& address, uint8_t command_style,
                      uint32_t pregap_sectors, TDriveOutcome& outcome) {
  outcome = TDriveOutcome{};
  TAlignedBuffer buffer;
  if (!buffer.Allocate(kSectorBytes, kAnyAlignment)) return false;
  TOpenDrive drive;
  // Reads, not a single request: the ASPI table then keeps a request record for them.
  TDriveAddress reading = address;
  reading.single_request = false;
  outcome = OpenDrive(ops, reading, drive);
  if (!outcome.Ok()) return false;
  bool audio = false;
  for (uint32_t lba : PregapSamples(pregap_sectors)) {
    TSectorRead read;
    read.lba = lba;
    read.count = 1;
    read.buffer = buffer.Data();
    read.buffer_bytes = kSectorBytes;
    read.command_style = command_style;
    read.use = TReadUse::Trial;
    outcome = ReadSectorsWithRetries(drive, read, 1);
    if (outcome.result == TDriveResult::Abandoned) {
      buffer.Abandon();  // a request that never completed may still write into it
      break;
    }
    if (!outcome.Ok()) break;
    if (HoldsAudio(buffer.Data(), kSectorBytes)) {
      audio = true;
      break;
    }
  }
  CloseDrive(drive);
  return audio;
}
