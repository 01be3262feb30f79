/*
 * Turns a database answer into the track entries of its pressings, writes such entries back as
 * bytes, and judges a ripped track against them. The parser checks every block's header against
 * the disc's ids before it reads the entries, so the judging needs nothing but the track's audio
 * index. The writer puts out the fields in the order the parser reads them. No state is kept
 * between calls.
 */
#include "metadata/accuraterip/dbar_answer.h"

#include "common/common.h"

namespace {

constexpr size_t kHeaderBytes = 13;  // track count, id 1, id 2, CDDB id
constexpr size_t kEntryBytes = 9;    // confidence, checksum, frame-450 checksum

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

bool ParseDbarAnswer(const uint8_t* data, size_t bytes, const TAccurateRipIds& ids,
                     std::vector<TAccurateRipPressing>& pressings, std::string& error) {
  // The caller's list is emptied first and filled by one move at the end, so that a fault in a
  // later block leaves nothing of the earlier ones behind.
  pressings.clear();
  std::vector<TAccurateRipPressing> found;
  if (bytes == 0) {
    error = "the answer is empty";
    return false;
  }
  size_t at = 0;
  // Blocks follow one another without a separator: for 2 tracks each takes 13 + 2 x 9 = 31 bytes,
  // so 62 bytes give two pressings. One to twelve bytes left over cannot hold a header and fail
  // the whole answer.
  while (at < bytes) {
    const size_t block = found.size() + 1;
    if (bytes - at < kHeaderBytes) {
      error = "block " + DecimalText(static_cast<uint32_t>(block)) + " is cut short";
      return false;
    }
    const uint8_t* header = data + at;
    unsigned tracks = header[0];
    if (tracks != ids.AudioTracks) {
      error = "block " + DecimalText(static_cast<uint32_t>(block)) + " has " + DecimalText(tracks) +
              " tracks, the disc " + DecimalText(ids.AudioTracks);
      return false;
    }
    if (Le32(header + 1) != ids.Id1 || Le32(header + 5) != ids.Id2 || Le32(header + 9) != ids.CddbId) {
      error = "block " + DecimalText(static_cast<uint32_t>(block)) + " names another disc";
      return false;
    }
    at += kHeaderBytes;
    // Counts the whole entries left: 17 bytes hold 1, too few for 2 tracks. The loop below reads
    // without further checks and relies on this.
    if ((bytes - at) / kEntryBytes < tracks) {
      error = "block " + DecimalText(static_cast<uint32_t>(block)) + " is cut short";
      return false;
    }
    TAccurateRipPressing pressing;
    for (unsigned t = 0; t < tracks; ++t, at += kEntryBytes)
      pressing.Tracks.push_back({data[at], Le32(data + at + 1), Le32(data + at + 5)});
    found.push_back(std::move(pressing));
  }
  pressings = std::move(found);
  return true;
}

std::vector<uint8_t> DbarAnswerBytes(const TAccurateRipIds& ids, const std::vector<TAccurateRipPressing>& pressings) {
  std::vector<uint8_t> out;
  for (const TAccurateRipPressing& pressing : pressings) {
    // The count has one byte, and the bytes parse back with the same ids only when it equals their
    // AudioTracks.
    out.push_back(static_cast<uint8_t>(pressing.Tracks.size()));
    PutLe32(out, ids.Id1);
    PutLe32(out, ids.Id2);
    PutLe32(out, ids.CddbId);
    for (const TAccurateRipEntry& entry : pressing.Tracks) {
      out.push_back(entry.Confidence);
      PutLe32(out, entry.Checksum);
      PutLe32(out, entry.Frame450);
    }
  }
  return out;
}

TAccurateRipVerdict JudgeTrack(const std::vector<TAccurateRipPressing>& pressings, unsigned track_index,
                               const TAccurateRipSums& sums) {
  TAccurateRipVerdict verdict;
  // Confidences add up over the pressings. Entries of 5 matching v2, 3 matching v1 and 7 matching
  // neither give accurate, v2, confidence 5; with no match at all the same entries give Differing
  // 15.
  unsigned v1_agree = 0, v2_agree = 0, kept = 0;
  bool listed = false;
  for (const TAccurateRipPressing& pressing : pressings) {
    if (track_index >= pressing.Tracks.size()) continue;
    const TAccurateRipEntry& entry = pressing.Tracks[track_index];
    listed = true;
    kept += entry.Confidence;
    if (entry.Checksum == sums.V2) v2_agree += entry.Confidence;
    else if (entry.Checksum == sums.V1) v1_agree += entry.Confidence;
  }
  if (!listed) return verdict;
  // Tests the summed confidence, not the match itself: an entry that matches with confidence 0
  // still ends as not accurate.
  if (v2_agree > 0 || v1_agree > 0) {
    verdict.Kind = TAccurateRipVerdictKind::Accurate;
    verdict.Version = v2_agree > 0 ? 2 : 1;
    verdict.Confidence = v2_agree > 0 ? v2_agree : v1_agree;
  } else {
    verdict.Kind = TAccurateRipVerdictKind::NotAccurate;
    verdict.Differing = kept;
  }
  return verdict;
}

std::string VerdictText(const TAccurateRipVerdict& verdict) {
  switch (verdict.Kind) {
    case TAccurateRipVerdictKind::Accurate:
      return "accurate (confidence " + DecimalText(verdict.Confidence) + ", v" + DecimalText(verdict.Version) + ")";
    case TAccurateRipVerdictKind::NotAccurate:
      return "not accurate (" + DecimalText(verdict.Differing) +
             (verdict.Differing == 1 ? " rip of this pressing differs)" : " rips of this pressing differ)");
    case TAccurateRipVerdictKind::NotInDatabase:
      break;
  }
  return "not in the database";
}
