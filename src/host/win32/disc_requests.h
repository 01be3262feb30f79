// The disc part's requests for a track name, with what the drive's settings
// say (its table and address, and the record of hung drives) taken from the
// settings part. Any thread; silent, as the requests they make.
#pragma once

#include <cstdint>
#include <vector>

#include "disc/drive_discs.h"
#include "disc/locator.h"
#include "disc/win32/probe.h"
#include "metadata/cd_text/win32/cd_text_names.h"

// The disc probe (disc/win32/probe.h) for the track's drive: the disc in it
// now, null also for a drive marked hung; a probe whose drive stops
// answering marks it.
TDiscRef ProbeDisc(const TTrackName& track);
// The same, for the caller who found the drive and its volume serial already
// (FindProbeTarget).
TDiscRef ProbeDisc(const TTrackName& track, const TProbeTarget& target);
// The way to the disc in the track's drive for the source that reads the
// disc's own names; its Ops stay null when the drive has no settings or its
// Interface names no table. The tracks are those of toc.
TDiscAccess DiscAccessOf(const TTrackName& track, const TDiscTOC& toc);
// A drive that stopped answering a request made for the track is marked
// hung, as by the probe: it would keep the next title or Play waiting again.
void NoteDriveOutcome(const TTrackName& track, const TDriveOutcome& outcome);
// Whether the disc in the track's drive hides a track before track 1 (its
// pregap reads as audio): asked of the drive once per disc, then known.
bool DiscHidesTrack(const TTrackName& track, const TDriveDisc& disc);
