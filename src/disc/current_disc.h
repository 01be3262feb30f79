// The disc in the drive, as the module last saw it: the one table of contents,
// the volume serial of the disc it belongs to and the description of both,
// held here once. The disc probe and the play setup replace them together;
// track titles, the Info Box and playback read them.
//
// Host's thread only, with one exception: a reader thread takes what it needs
// of the TOC once, when it starts (the probe may replace the disc while a
// track plays).
#pragma once

#include <cstdint>

#include "device/drive_ops.h"
#include "device/toc.h"
#include "disc/disc_description.h"

struct TCurrentDisc {
  TDiscTOC Toc{};
  // The volume serial of the disc Toc belongs to: 0 when no TOC has been
  // read, or when a re-read is forced.
  uint32_t Serial = 0;
  // Toc and Serial described (DescribeDisc, DiscSerial = Serial), once per
  // published TOC rather than on every title request.
  TDiscDescription Description;
};

extern TCurrentDisc CurrentDisc;

// A disc whose serial is unknown (0) is read every time: 0 also means "no TOC".
inline bool IsCurrentDisc(uint32_t serial) { return serial != 0 && serial == CurrentDisc.Serial; }

// Takes a complete, usable TOC (IsUsableToc) as the current disc's.
void PublishToc(const TDiscTOC& toc, uint32_t serial);
// The next probe or play setup reads the TOC again, whatever the serial.
void ForgetDiscSerial();

// One TOC read on a drive opened for it alone (address.single_request), published
// when whole and usable. A failure (the drive does not open, the read fails)
// leaves the current disc as it was and says why.
TDriveOutcome ReadCurrentDisc(const TDriveOps& ops, const TDriveAddress& address, uint32_t serial);
