// What the tool says when it cannot do what was asked: one wording for each
// mistake, whichever command met it, so that --play, --rip, --info, --tags
// and --list tell the user the same thing. Portable, so tested natively.
#pragma once

#include <string>

#include "device/toc.h"

// Exit codes: done, could not do it (each mistake below), arguments that make no sense.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Rips written, but AccurateRip did not find every one accurate (--verify).
constexpr int kExitNotAccurate = 2;

std::string NoDriveMistake();
std::string NoDiscMistake(char letter);
// Empty when the disc holds track; else why not. With audio_only, a data
// track is a mistake too (playing and ripping take audio only).
std::string TrackMistake(const TDiscTOC& toc, char letter, int track, bool audio_only);
// Track 0 asked of a disc that hides no track before track 1.
std::string HiddenTrackMistake(char letter);
// Empty when the disc holds an audio track; else why the listing is empty.
std::string ListingMistake(const TDiscTOC& toc, char letter);
// Empty when playing may start seek_ms into the track.
std::string SeekMistake(const TDiscTOC& toc, int track, int seek_ms);
