// The disc part's requests for a track name, with what the drive's settings
// say (its table and address, and the record of hung drives) taken from the
// settings part. Host's thread; silent, as the requests they make.
#pragma once

#include <cstdint>
#include <vector>

#include "disc/drive_discs.h"
#include "disc/locator.h"

// The disc probe (disc/win32/probe.h) for the track's drive: the disc in it
// now, null also for a drive marked hung; a probe whose drive stops
// answering marks it.
TDiscRef ProbeDisc(const TTrackName& track);
// The CD-Text of the disc in the track's drive (disc/win32/disc_cd_text.h);
// false also when the drive has no settings or its Interface names no table.
// A drive that stops answering the request is marked hung, as by the probe.
bool ReadDiscCdText(const TTrackName& track, std::vector<uint8_t>& packs);
