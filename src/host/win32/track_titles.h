// What a playlist title and a track's extended file info share: the track a
// name names on the disc in its drive, and the names known for that disc now.
// Any thread; neither waits on the network, a lookup or a hung drive.
#pragma once

#include <memory>

#include "disc/drive_discs.h"
#include "disc/locator.h"
#include "metadata/disc_record.h"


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
// Once FindTrackOnDisc found the track on disc: what is known about disc when
// its names are known, else null. A disc not described yet is described and
// looked up (cdplayer.ini and the disc's CD-Text at once, the network on a
// lookup thread). The record is a snapshot the caller may keep.
std::shared_ptr<const TDiscRecord> NamesOfDisc(const TTrackName& name, const TDriveDisc& disc);

// Where the track is and the names known for its disc, as FindTrackOnDisc
// and NamesOfDisc give them: the answer of every title and field call. A
// thread that asked about the drive before and finds nothing changed is
// answered from what it kept (host/kept_discs.h), without a lock.
struct TTrackAnswer {
  TTrackAnswer() = default;
  // Its pointers may point into itself.
  TTrackAnswer(const TTrackAnswer&) = delete;
  TTrackAnswer& operator=(const TTrackAnswer&) = delete;

  TTrackOnDisc where = TTrackOnDisc::NoDisc;
  const TDriveDisc* disc = nullptr;     // the disc in the drive, unless NoDisc
  const TDiscRecord* record = nullptr;  // while the disc's names are known
  const std::string* title_format = nullptr;  // the settings' title template, with the disc
  // What the pointers point into when the thread kept nothing.
  TDiscRef own_disc;
  std::shared_ptr<const TDiscRecord> own_record;
  std::string own_title_format;
};
// answer is a fresh one; it stays valid until the calling thread asks again.
void AnswerTrack(const TTrackName& name, TTrackAnswer& answer);
