/*
 * Reduces a disc's TOC to its audio part and derives from it the hash and the texts that
 * MusicBrainz is asked with. MusicBrainzTocOf comes first, since the text functions take the
 * checked numbers as they are. MusicBrainzDiscId then hashes the fixed-length text of
 * MusicBrainzIdText and encodes the digest.
 */
#include "disc/musicbrainz_disc_id.h"

#include <cstdio>

#include "disc/sha1_digest.h"

namespace {

std::string HexDigits(uint32_t value, int digits) {
  // Room for eight digits, the most a 32-bit value needs, and the terminator.
  char text[9];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Standard base64, then the three characters that URLs cannot carry unquoted
// replaced, as the id's definition does.
std::string IdBase64(const TSha1Digest& digest) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
  std::string text;
  for (size_t i = 0; i < digest.size(); i += 3) {
    uint32_t group = uint32_t{digest[i]} << 16;
    if (i + 1 < digest.size()) group |= uint32_t{digest[i + 1]} << 8;
    if (i + 2 < digest.size()) group |= digest[i + 2];
    size_t bytes = digest.size() - i < 3 ? digest.size() - i : 3;
    // A group of n bytes fills n + 1 characters. The last of a 20-byte digest starts at 18 with
    // two bytes, so it gives three characters and one "-".
    for (size_t k = 0; k < 4; ++k)
      text += k <= bytes ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '-';
  }
  return text;
}

}  // namespace

bool MusicBrainzTocOf(const TDiscTOC& toc, TMusicBrainzToc& out) {
  out = TMusicBrainzToc{};
  unsigned first = toc.FirstTrack;
  unsigned last = toc.LastTrack;
  if (first < 1 || last > kMaxTracks || last < first) return false;
  // The entries run from the first track on; the lead-out's follows the last.
  auto entry = [&](unsigned track) -> const TTrackEntry& { return toc.TrackData[track - first]; };
  uint32_t lead_out = EntryFrames(toc.TrackData[last - first + 1]);
  // A data track that is alone on the disc stays, so last never falls below first.
  if (last > first && (entry(last).AdrControl & kControlDataTrack)) {
    uint32_t data_start = EntryFrames(entry(last));
    // Without this the unsigned subtraction below would wrap to a huge lead-out.
    if (data_start < kDataSessionGapFrames) return false;
    lead_out = data_start - kDataSessionGapFrames;
    --last;
  }
  uint32_t previous = 0;
  for (unsigned t = first; t <= last; ++t) {
    uint32_t start = EntryFrames(entry(t));
    // Starts must rise strictly. On a failure here some Offsets are already filled while the track
    // numbers are still 0.
    if (start < kPregapFrames || start <= previous) return false;
    out.Offsets[t] = previous = start;
  }
  if (lead_out <= previous) return false;
  out.FirstTrack = first;
  out.LastTrack = last;
  out.LeadOut = lead_out;
  return true;
}

std::string MusicBrainzIdText(const TMusicBrainzToc& toc) {
  std::string text = HexDigits(toc.FirstTrack, 2) + HexDigits(toc.LastTrack, 2) + HexDigits(toc.LeadOut, 8);
  // Slots without a track count as eight zeros: 2 + 2 + 8 + 99 * 8 = 804 digits.
  for (unsigned t = 1; t < 100; ++t) text += HexDigits(toc.Offsets[t], 8);
  return text;
}

std::string MusicBrainzTocText(const TMusicBrainzToc& toc) {
  std::string text = std::to_string(toc.FirstTrack) + ' ' + std::to_string(toc.LastTrack) + ' ' +
                     std::to_string(toc.LeadOut);
  for (unsigned t = toc.FirstTrack; t <= toc.LastTrack && t < 100; ++t) text += ' ' + std::to_string(toc.Offsets[t]);
  return text;
}

std::string MusicBrainzDiscId(const TMusicBrainzToc& toc) {
  TSha1Digest digest;
  if (!Sha1Digest(MusicBrainzIdText(toc), digest)) return "";
  return IdBase64(digest);
}
