// What each thread found last about the disc in each drive, kept by that
// thread for itself. A title or field call that finds nothing changed since
// (the disc's volume serial, the drive's medium-change count, the shared-state
// stamp) answers from it without taking a lock or writing anything another
// thread reads, so that threads asking at once do not queue behind each
// other; any change sends the next call the long way again.
//
// Portable; each thread reads and writes only its own entries. A thread
// past the table's room, a name that is no drive letter and a disc without
// a volume serial keep nothing: they are always asked the long way. What a
// thread keeps stays until it keeps another answer for the drive, the thread
// ends (ForgetThisThreadsDiscs) or the module unloads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "disc/drive_discs.h"
#include "metadata/disc_record.h"

struct TKeptDisc {
  TDiscRef disc;                              // the disc in the drive
  std::shared_ptr<const TDiscRecord> record;  // what is known of it, while its names are; else null
  std::string title_format;                   // the settings' template for its titles
};

// The counts an answer is kept under, read before the answer is looked for.
struct TKeptUnder {
  uint32_t change_count = 0;  // the drive's medium-change count
  uint32_t stamp = 0;         // SharedStateStamp
};
TKeptUnder CountsNow(std::string_view drive);

// What the calling thread kept for the drive, while it still holds for a
// disc of this serial; null otherwise. Valid until the thread keeps another
// answer.
const TKeptDisc* KeptDisc(std::string_view drive, uint32_t serial);
// Keeps answer for the calling thread, found for a disc of this serial after
// under was read.
void KeepDisc(std::string_view drive, uint32_t serial, const TKeptUnder& under, const TKeptDisc& answer);
// The calling thread ends: what it kept goes, and its row is free for
// another thread.
void ForgetThisThreadsDiscs();
