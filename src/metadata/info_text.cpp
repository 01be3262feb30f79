/*
 * Turns a track's entry in the table of contents into display text, and decides whether typed
 * names are to be kept. InfoBoxText asks InfoBoxHasTrack first, so sizes and flags are read only
 * for a listed track or for the room before track 1. The data flag then picks the short or the
 * long description.
 */
#include "metadata/info_text.h"

#include <cstdint>

#include "common/common.h"
#include "disc/hidden_track.h"

namespace {

constexpr uint8_t kControlCopyPermitted = 0x02;

std::string Decimal64(uint64_t value) { return std::to_string(value); }

}  // namespace

bool InfoBoxHasTrack(const TDiscTOC& toc, unsigned track) {
  if (track == 0) return IsUsableToc(toc) && PregapSectors(toc) > 0;
  return IsUsableToc(toc) && IsTrackOnDisc(toc, track);
}

std::string InfoBoxText(const TDiscTOC& toc, unsigned track, const std::string& rip_verdict) {
  if (!InfoBoxHasTrack(toc, track)) return kNoDiscInformation;
  const uint32_t frames = SectorsOfTrack(toc, track);
  // The low four bits hold the flags; track 0 has no entry of its own and borrows the first
  // track's.
  const uint8_t control = TrackEntry(toc, track == 0 ? TocFirstTrack(toc) : track)->AdrControl & 0x0F;
  // A damaged TOC's MSF bytes reach 255:255:255, 1,166,880 frames; times 2352
  // that is about 2.74e9 bytes, past a signed 32-bit value: work in 64 bits.
  const std::string size = "Size: " + Decimal64(uint64_t{frames} * kSectorBytes) + " bytes";
  const std::string copy =
      std::string("Digital copy: ") + ((control & kControlCopyPermitted) ? "Permitted" : "Prohibited");
  if (control & kControlDataTrack) return size + "\nCD-Data\n" + copy;
  const std::string seconds = DecimalText(FramesToMilliseconds(frames) / 1000);
  return size + "\nLength: " + seconds + " seconds\nCD-DA 44100Hz Stereo\n1411kbit\nPre-emphasis: " +
         ((control & kControlPreEmphasis) ? "Yes" : "No") + "\n" + copy +
         (rip_verdict.empty() ? "" : "\nAccurateRip: " + rip_verdict);
}

bool InfoBoxNamesToStore(bool valid, const InfoBoxNames& known, const InfoBoxNames& typed) {
  // Emptying a known name counts as a difference too, so it answers true.
  if (valid)
    return typed.title != known.title || typed.artist != known.artist || typed.album != known.album;
  return !typed.title.empty() || !typed.artist.empty() || !typed.album.empty();
}
