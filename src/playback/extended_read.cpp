/*
 * Delivers a track shifted by the drive's read offset as one byte stream. Prepare opens the reader
 * and plans from frame 0; PlanFrom splits what is left into leading zeros, reader bytes and
 * trailing zeros, and Read uses up those three counts in that order. Read also feeds the checksum,
 * which a Seek gives up for good until the next Prepare.
 */
#include "playback/extended_read.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "device/toc.h"
#include "playback/playback_rules.h"

namespace {

constexpr uint32_t kFrameBytes = 4;

}  // namespace
#include "disc/secure_read_report.h"

TPreparation TExtendedRead::Prepare(const TExtendedReadSetup& setup) {
  TTrackReaderSetup own = setup;
  own.proven = nullptr;  // a trial every time: the read may be the first of its drive
  std::string message;  // left unshown
  int result = -2;
  // Cleared before the open, so that after a failed Prepare the object counts as not open: Read
  // defers to the reader and Seek refuses.
  track_length_ = 0;
  zero_before_bytes_ = read_bytes_ = zero_after_bytes_ = 0;
  checksum_valid_ = false;
  const TPreparation preparation = reader_.Open(own, message, result);
  if (preparation != TPreparation::Prepared) return preparation;
  const TDiscTOC& toc = reader_.Disc()->Toc;
  track_ = setup.track;
  drive_name_ = setup.address.drive;
  track_start_ = reader_.TrackStart();
  track_length_ = reader_.TrackSectors();
  read_offset_ = std::clamp(setup.read_offset, -kMaxReadOffset, kMaxReadOffset);
  audio_span_ = AudioSpanOf(toc);
  PlanFrom(0);
  TAudioTrackPlace place;
  checksum_valid_ = AudioTrackPlaceOf(toc, setup.track, place);  // never track 0: AccurateRip has no such track
  // Started even for a track without valid sums; checksum_valid_ keeps Read from feeding it then.
  checksum_.Start(track_length_ * kSectorFrames, place.First, place.Last);
  return TPreparation::Prepared;
}

// Frames become bytes here, widened to 64 bits before the multiplication: a zero_before of 6 gives
// 24 bytes. The reader is repositioned only when the plan needs sectors from it.
void TExtendedRead::PlanFrom(uint32_t from_frame) {
  const TShiftedRead plan = PlanShiftedRead(track_start_, track_length_, read_offset_, audio_span_, from_frame);
  zero_before_bytes_ = uint64_t{plan.zero_before} * kFrameBytes;
  read_bytes_ = uint64_t{plan.read_frames} * kFrameBytes;
  zero_after_bytes_ = uint64_t{plan.zero_after} * kFrameBytes;
  if (plan.sectors > 0) reader_.StreamFrom(plan.first_lba, plan.sectors, plan.skip_frames);
}

size_t TExtendedRead::Read(uint8_t* dest, size_t length, const volatile int* kill_switch) {
  if (track_length_ == 0) return reader_.Read(dest, length, kill_switch);  // not open: the reader says so
  size_t given = 0;
  // Zeros where the corrected track reaches before the disc's audio or past
  // its end, the drive's samples between.
  auto zeros = [&](uint64_t& left) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(length - given, left));
    std::memset(dest + given, 0, piece);
    given += piece;
    left -= piece;
  };
  // With 24 leading zero bytes and a length of 16, the first call gives 16 zeros; the next gives
  // the other 8, then goes on with the reader's bytes.
  zeros(zero_before_bytes_);
  while (given < length && read_bytes_ > 0) {
    const size_t got =
        reader_.Read(dest + given, static_cast<size_t>(std::min<uint64_t>(length - given, read_bytes_)), kill_switch);
    if (got == kTrackReadFailed) return kExtendedReadFailed;
    if (got == 0) break;  // stopped by the kill switch
    given += got;
    read_bytes_ -= got;
  }
  // The trailing zeros wait until the reader's share is used up; after a stop by the kill switch
  // they would otherwise stand in place of unread samples.
  if (read_bytes_ == 0) zeros(zero_after_bytes_);
  if (checksum_valid_) checksum_.Add(dest, given);
  return given;
}

bool TExtendedRead::Seek(int ms) {
  if (ms < 0 || track_length_ == 0) return false;
  const uint32_t sector = MillisecondsToSectors(static_cast<uint32_t>(ms));
  // Both refusals come before PlanFrom, which is what leaves the position unchanged on false.
  if (sector >= track_length_) return false;
  PlanFrom(sector * kSectorFrames);
  checksum_valid_ = false;
  return true;
}

bool TExtendedRead::WholeTrackSums(TAccurateRipSums& sums) const {
  if (!checksum_valid_ || !checksum_.Complete()) return false;
  sums = checksum_.Sums();
  return true;
}

TExtendedRead::~TExtendedRead() {
  const TSecureReadReport& report = reader_.SecureReport();
  // The report is kept only if a sector was delivered. The reader is a member, so it is still
  // alive in this body.
  if (report.sectors_delivered > 0 && reader_.Disc())
    KeepRipReport(reader_.DriveName(), reader_.Disc()->Serial, reader_.Track(), report);
}
