// Secure reading, inside the one block read: each sector handed over is one
// that two reads agreed on.
//
// With C2 error pointers each block is read once with them; a sector whose
// pointers flag nothing is taken, a flagged one is read alone again until
// two reads carry no flag and agree. Without pointers the reader reads a
// stretch of sectors ahead (the first pass, keeping the sectors), then reads
// each block again (the second pass, the one delivered) and compares; a
// sector whose reads differ is read alone until two agree.
// On a drive that answers re-reads from a cache, a read of as many sectors
// far away comes before each second read, so that it reaches the disc. A
// sector that never agrees ends the block there: the sectors before it are
// delivered, the read fails at it and its place is reported.
//
// The drive is asked what its record (the setup's capabilities) does not
// know yet. C2 through an interface whose reads can give them: the drive's
// own description first, the CD Read feature of GET CONFIGURATION where it
// lists one (001Eh, its C2 Flags bit), else its capabilities page (MODE SENSE
// 2Ah, byte 5 bit 4); when the two disagree the feature wins, as it tells the
// drive as it is now, where the page is kept for older software. Unless the
// description says no, a one-sector READ CD with the error field decides (a
// drive without pointers refuses it). A cache by
// timed re-reads: kCacheTestBlocks blocks spread over the track are each read,
// then read again at once. A busy system only ever makes a request slower, so
// the fastest first read is taken as the disc's time and the fastest re-read
// as the drive's answer to a re-read; the drive caches when the one took at
// least kMeasurableMs and the other less than half of it. A drive faster than
// that from the disc is taken as not caching: a re-read from it is as good as
// from the disc. A drive wrongly taken as caching costs time only; one whose
// cache went unseen would have a re-read agree with a wrong first read.
#include <chrono>
#include <cstdint>
#include <cstring>

#include "device/c2_pointers.h"
#include "device/command_blocks.h"
#include "playback/playback_rules.h"
#include "playback/shifted_read.h"
#include "playback/track_reader.h"

namespace {

// Sectors read ahead in the first pass, and read far away to empty a cache:
// more than drives cache (4.8 MB).
constexpr uint32_t kStretchSectors = 2048;
constexpr int64_t kMeasurableMs = 4;
constexpr uint32_t kCacheTestBlocks = 3;

bool KeepGoing(bool (*keep_going)(const void*), const void* context) { return !keep_going || keep_going(context); }

int64_t Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

uint32_t TTrackReader::ReadBufferBytes(const TTrackReaderSetup& setup) const {
  bool with_c2 = setup.secure && setup.drive_ops->gives_c2;
  return buffer_size_ * ReadSectorBytes(with_c2);
}

void TTrackReader::AskDrive(TDriveCapabilities& known) {
  TSectorRead read;
  read.count = 1;
  read.command_style = command_style_;
  read.buffer = buffer_.Data();
  read.buffer_bytes = buffer_.Size();
  if (!known.c2_asked && drive_.ops->gives_c2) {
    known.c2_asked = true;
    known.c2_pointers = false;
    bool says_c2 = true;  // a drive that describes nothing is tried
    uint8_t feature[kConfigurationLength] = {};
    uint8_t page[kCapabilitiesLength] = {};
    bool listed = DriveCdReadFeature(drive_, feature).Ok() && CdReadFeatureOf(feature, kConfigurationLength, says_c2);
    if (!listed && DriveCapabilitiesPage(drive_, page).Ok()) says_c2 = CapabilitiesSayC2(page, kCapabilitiesLength);
    if (says_c2) {
      read.lba = track_start_;
      read.with_c2 = true;
      known.c2_pointers = ReadSectorsWithRetries(drive_, read, 1).Ok();
    }
  }
  if (known.cache_asked) return;
  known.cache_asked = true;
  // Blocks a quarter, a half and three quarters into the track, far from
  // the trial read's sectors, which a caching drive now holds: each is read,
  // then read again at once.
  read.count = std::min(buffer_size_, track_length_);
  read.with_c2 = false;
  int64_t disc_ms = INT64_MAX, again_ms = INT64_MAX;
  for (uint32_t quarter = 1; quarter <= kCacheTestBlocks; ++quarter) {
    read.lba = track_start_ + (track_length_ - read.count) * quarter / (kCacheTestBlocks + 1);
    for (int64_t* fastest : {&disc_ms, &again_ms}) {
      auto start = std::chrono::steady_clock::now();
      if (!ReadSectorsWithRetries(drive_, read, 1).Ok()) {
        known.cache_asked = false;  // asked again at the next secure read
        return;
      }
      *fastest = std::min(*fastest, Milliseconds(std::chrono::steady_clock::now() - start));
    }
  }
  known.caches_audio = disc_ms >= kMeasurableMs && again_ms * 2 < disc_ms;
}

bool TTrackReader::PrepareSecureRead(const TTrackReaderSetup& setup) {
  AskDrive(secure_.drive);
  secure_.use_c2 = secure_.drive.c2_pointers && setup.drive_ops->gives_c2;
  secure_.read_limit = SectorReadLimit(read_retries_);
  if (!secure_.scratch.Allocate(buffer_size_ * kSectorWithC2Bytes, setup.buffer_mask)) return false;
  // The first pass of a compared read keeps its stretch: 4.8 MB, made once per open.
  if (!secure_.use_c2 && !secure_.first_pass.Allocate(kStretchSectors * kSectorBytes, 0)) return false;
  secure_.copies.assign(secure_.read_limit * kSectorBytes, 0);
  secure_.copy_list.assign(secure_.read_limit, TSectorCopy{});
  secure_.flagged.reset(new bool[buffer_size_]());
  secure_.report = TSecureReadReport{};
  secure_.report.secure = true;
  secure_.report.c2_pointers = secure_.use_c2;
  secure_.report.drive_caches = secure_.drive.caches_audio;
  secure_.on = true;
  return true;
}

TBlockRead TTrackReader::DefeatCache(uint32_t lba, bool (*keep_going)(const void*), const void* context,
                                     std::string& message) {
  if (!secure_.drive.caches_audio) return TBlockRead::Done;
  // The stretch of audio farthest from lba: the disc's other end.
  TAudioSpan span = AudioSpanOf(disc_->Toc);
  if (span.end_lba <= span.first_lba) return TBlockRead::Done;
  uint32_t sectors = std::min(kStretchSectors, span.end_lba - span.first_lba);
  uint32_t from = lba - span.first_lba > span.end_lba - lba ? span.first_lba : span.end_lba - sectors;
  for (uint32_t done = 0; done < sectors;) {
    if (!KeepGoing(keep_going, context)) return TBlockRead::Stopped;
    uint32_t count = std::min(buffer_size_, sectors - done);
    TBlockRead read = ReadOnce(from + done, count, secure_.scratch.Data(), secure_.scratch.Size(), false,
                               /*every_failure_fatal=*/false, keep_going, context, message);
    if (read != TBlockRead::Done) return read;
    done += count;
  }
  return TBlockRead::Done;
}

TBlockRead TTrackReader::FirstPass(uint32_t lba, uint32_t count, bool (*keep_going)(const void*),
                                   const void* context, std::string& message) {
  uint32_t end = std::max(lba + count, std::min(lba + kStretchSectors, end_lba_));
  secure_.stretch_start = secure_.stretch_end = lba;
  for (uint32_t at = lba; at < end;) {
    if (!KeepGoing(keep_going, context)) return TBlockRead::Stopped;
    uint32_t block = BlockSectors(end - at);
    TBlockRead read = ReadOnce(at, block, secure_.scratch.Data(), secure_.scratch.Size(), false, true, keep_going,
                               context, message);
    if (read != TBlockRead::Done) return read;
    std::memcpy(secure_.first_pass.Data() + size_t{at - lba} * kSectorBytes, secure_.scratch.Data(),
                size_t{block} * kSectorBytes);
    at += block;
    secure_.stretch_end = at;
  }
  return DefeatCache(lba, keep_going, context, message);
}

TBlockRead TTrackReader::SettleSector(uint32_t lba, uint8_t* sector, bool first_flagged, bool& agreed,
                                      bool (*keep_going)(const void*), const void* context, std::string& message) {
  agreed = false;
  ++secure_.report.sectors_reread;
  bool with_c2 = secure_.use_c2;
  // Without pointers the first pass's read counts among the sector's reads.
  size_t limit = secure_.read_limit - (with_c2 ? 0 : 1);
  std::memcpy(secure_.copies.data(), sector, kSectorBytes);
  secure_.copy_list[0] = TSectorCopy{secure_.copies.data(), first_flagged};
  for (size_t reads = 1;;) {
    if (!KeepGoing(keep_going, context)) return TBlockRead::Stopped;
    TBlockRead read = DefeatCache(lba, keep_going, context, message);
    if (read == TBlockRead::Done)
      read = ReadOnce(lba, 1, secure_.scratch.Data(), secure_.scratch.Size(), with_c2, true, keep_going, context,
                      message);
    if (read != TBlockRead::Done) return read;
    bool flagged = false;
    if (with_c2) SplitC2Answer(secure_.scratch.Data(), 1, &flagged);
    uint8_t* copy = secure_.copies.data() + reads * kSectorBytes;
    std::memcpy(copy, secure_.scratch.Data(), kSectorBytes);
    secure_.copy_list[reads] = TSectorCopy{copy, flagged};
    ++reads;
    size_t taken = 0;
    TSectorVerdict verdict = JudgeSector(secure_.copy_list.data(), reads, limit, false, taken);
    if (verdict == TSectorVerdict::Agreed) {
      std::memcpy(sector, secure_.copy_list[taken].samples, kSectorBytes);
      agreed = true;
      return TBlockRead::Done;
    }
    if (verdict == TSectorVerdict::NeverAgreed) return TBlockRead::Done;
  }
}

TBlockRead TTrackReader::SecureReadBlock(uint32_t lba, uint32_t count, bool (*keep_going)(const void*),
                                         const void* context, std::string& message) {
  count = std::min(count, buffer_size_);
  secure_.good_sectors = 0;
  if (lba <= secure_.unreadable_lba && secure_.unreadable_lba < lba + count) {
    // Sectors before the one known not to agree are read; it is not read again.
    if (lba == secure_.unreadable_lba) return TBlockRead::Fatal;
    count = secure_.unreadable_lba - lba;
  }
  bool with_c2 = secure_.use_c2;
  if (!with_c2 && (lba < secure_.stretch_start || lba + count > secure_.stretch_end)) {
    TBlockRead pass = FirstPass(lba, count, keep_going, context, message);
    if (pass != TBlockRead::Done) {
      secure_.stretch_end = secure_.stretch_start;  // a pass cut short is read again
      return pass;
    }
  }
  TBlockRead read = ReadOnce(lba, count, buffer_.Data(), buffer_.Size(), with_c2, true, keep_going, context, message);
  if (read != TBlockRead::Done) return read;
  bool* flagged = secure_.flagged.get();
  if (with_c2) SplitC2Answer(buffer_.Data(), count, flagged);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* sector = buffer_.Data() + size_t{i} * kSectorBytes;
    bool settled =
        with_c2 ? !flagged[i]
                : SameSamples(sector, secure_.first_pass.Data() + size_t{lba + i - secure_.stretch_start} * kSectorBytes);
    if (settled) continue;
    bool agreed = false;
    read = SettleSector(lba + i, sector, with_c2, agreed, keep_going, context, message);
    if (read != TBlockRead::Done) return read;
    if (!agreed) {
      secure_.unreadable_lba = lba + i;
      secure_.report.NeverAgreed(lba + i - track_start_);
      secure_.good_sectors = i;
      return i > 0 ? TBlockRead::Done : TBlockRead::Fatal;
    }
  }
  secure_.good_sectors = count;
  return TBlockRead::Done;
}
