/*
 * Checks a request against the disc's table of contents and words the refusal. The checking
 * functions return an empty string when nothing is wrong, so a caller tests for empty and prints
 * anything else. A table whose last track is 0 is taken as no disc, and that is tested before any
 * track is looked at.
 */
#include "tool_mistakes.h"

#include "disc/hidden_track.h"
#include "time_text.h"

namespace {

std::string DriveName(char letter) { return std::string(1, letter) + ":"; }

}  // namespace

std::string NoDriveMistake() { return "no CD drive found: try --demo for the demo disc or --image disc.cue"; }

std::string NoDiscMistake(char letter) { return "no disc in " + DriveName(letter); }

std::string TrackMistake(const TDiscTOC& toc, char letter, int track, bool audio_only) {
  const unsigned last = TocLastTrack(toc);
  if (last == 0) return NoDiscMistake(letter);
  const std::string number = std::to_string(track);
  // The test for track < 1 comes first because a negative number would turn into a huge unsigned
  // one in the cast.
  if (track < 1 || !IsTrackOnDisc(toc, static_cast<uint32_t>(track)))
    return "track " + number + " is not on the disc in " + DriveName(letter) + " (its tracks are " +
           std::to_string(TocFirstTrack(toc)) + " to " + std::to_string(last) + ")";
  if (audio_only && IsDataTrack(toc, static_cast<uint32_t>(track)))
    return "track " + number + " is a data track: only audio tracks play or rip";
  return "";
}

std::string HiddenTrackMistake(char letter) {
  return "the disc in " + DriveName(letter) + " hides no track before track 1 (no track 0)";
}

std::string ListingMistake(const TDiscTOC& toc, char letter) {
  const unsigned last = TocLastTrack(toc);
  if (last == 0) return NoDiscMistake(letter);
  // One audio track is enough, so a disc that mixes data and audio passes.
  for (unsigned track = TocFirstTrack(toc); track <= last; ++track)
    if (!IsDataTrack(toc, track)) return "";
  return "the disc in " + DriveName(letter) + " holds no audio track";
}

std::string SeekMistake(const TDiscTOC& toc, int track, int seek_ms) {
  const uint32_t sectors = SectorsOfTrack(toc, static_cast<unsigned>(track));
  const int length_ms = static_cast<int>(FramesToMilliseconds(sectors));
  // The end itself is out of range: in a track of 180000 ms, 179999 is accepted and 180000 is
  // refused, with the length shown as 3:00.
  if (seek_ms < length_ms) return "";
  return "--seek " + std::to_string(seek_ms) + " is not within track " + std::to_string(track) + ", which is " +
         MinutesSeconds(length_ms) + " (" + std::to_string(length_ms) + " ms) long";
}
