// What a playlist title and a track's extended file info share: the track a
// name names on the disc in its drive, and the names known for that disc now.
// Host's thread; neither waits on the network, a lookup or a hung drive.
#pragma once

#include "disc/drive_discs.h"
#include "disc/locator.h"

class TCDDBInfo;

enum class TTrackOnDisc {
  NotATrack,  // the name carries no track number
  NoDisc,     // the drive has no readable disc, or it is marked hung
  NotOnDisc,  // the disc in the drive has no such track
  OnDisc,
};

// Probes the track's drive: the TOC is read only for a disc not seen before.
// disc is the disc in the drive (null when there is none), which the caller
// keeps for the rest of its answer.
TTrackOnDisc FindTrackOnDisc(const TTrackName& name, TDiscRef& disc);
// Once FindTrackOnDisc found the track: the disc-information object with the
// names known for disc. A disc not described yet is described and looked up
// (cdplayer.ini and the disc's CD-Text at once, the network on the lookup
// thread), and what a lookup has found since is taken in. Null before Init
// and after Quit.
TCDDBInfo* NamesOfDisc(const TTrackName& name, const TDriveDisc& disc);
// Whether the object's names are the disc's: valid, and of the disc it
// describes now (it may still hold one looked up on request).
bool HasNamesOfDisc(const TCDDBInfo& info, const TDriveDisc& disc);
