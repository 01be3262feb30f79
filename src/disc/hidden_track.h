// The track some discs hide before track 1: audio in track 1's pregap,
// between the disc's first sector and track 1's index 1, which players that
// start at track 1 never reach. Such a disc gets a track 0 (Track00.cda). It
// stays out of the disc ids and out of AccurateRip, which count from track 1.
// Portable: the rule, and what is known of each drive's disc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/toc.h"

// What the track is called when no name source names it.
constexpr const char* kHiddenTrackTitle = "Hidden track";

// The sectors before track 1 that could hide a track: track 1's start when
// the disc begins with it as an audio track past LBA 0; 0 otherwise.
uint32_t PregapSectors(const TDiscTOC& toc);
// A track's sectors, track 0 being the one hidden in track 1's pregap.
uint32_t SectorsOfTrack(const TDiscTOC& toc, unsigned track);
// The sectors of a pregap to read to tell whether it holds audio: up to 16,
// spread over it, the first and the last among them.
std::vector<uint32_t> PregapSamples(uint32_t pregap_sectors);
// Audio rather than the digital silence of an ordinary pregap: any sample
// that is not zero.
bool HoldsAudio(const uint8_t* data, size_t bytes);

// What was found for the disc in a drive, by its serial and change count;
// unknown (false from KnownHiddenTrack) until RememberHiddenTrack. Any thread.
bool KnownHiddenTrack(const std::string& drive, uint32_t serial, uint32_t change_count, bool& hides);
void RememberHiddenTrack(const std::string& drive, uint32_t serial, uint32_t change_count, bool hides);
