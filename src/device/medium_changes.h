// How often each drive has said its medium changed. Whoever meets the
// change first (unit attention 28h, or the class driver's "media changed")
// raises the drive's count before anything else is read from it, since the
// drive says so only once: every reader of the drive compares the count with
// the one its disc was described under, and reads the TOC again when they
// differ. Portable; any thread.
//
// The drive tells the change to one request and answers every later one
// from the new disc, so a read can be answered from the new disc while the
// request that met the change has not raised the count yet. Every request
// is therefore marked as under way from before it is sent until after it
// raised the count (TDriveRequestMark, in drive_ops.cpp), and a reader that
// finished a read takes the count only once every request under way then
// has ended (SettledMediumChangeCount).
#pragma once

#include <cstdint>
#include <string_view>

#include "device/drive_outcome.h"

// The count of a drive ("D:"); 0 until its first change, and always 0 for a
// name that is no drive letter.
uint32_t MediumChangeCount(std::string_view drive);
void RaiseMediumChangeCount(std::string_view drive);

// The outcome says the medium may have changed: sense 6/28h, or the class
// driver's ERROR_MEDIA_CHANGED (which tells no cause apart).
bool IsMediumChange(const TDriveOutcome& outcome);

// The class driver's own count of the drive's media changes, as a request
// just read it: when it moved since the last one read for the drive, the
// drive's count is raised (true). The first one read only sets where it
// stands.
bool NoteClassDriverCount(std::string_view drive, uint32_t class_count);

struct TDriveRequests;

// One request of a drive under way, for as long as it lives: made before
// the request is sent, gone after the change it met (if any) is counted.
// Lives on the sending thread's stack; nothing is allocated. A name that is
// no drive letter marks nothing.
class TDriveRequestMark {
 public:
  explicit TDriveRequestMark(std::string_view drive);
  ~TDriveRequestMark();
  TDriveRequestMark(const TDriveRequestMark&) = delete;
  TDriveRequestMark& operator=(const TDriveRequestMark&) = delete;

 private:
  friend uint32_t SettledMediumChangeCount(std::string_view drive);
  TDriveRequests* requests_ = nullptr;
  uint64_t serial_ = 0;  // the order in which the drive's requests started
  TDriveRequestMark* older_ = nullptr;
  TDriveRequestMark* newer_ = nullptr;
};

// The drive's count once every request of the drive that was under way at
// the call has ended; requests started later are not waited for. Each of
// them ends within its own device time-out. Never call it while holding a
// lock or with a request of one's own under way.
uint32_t SettledMediumChangeCount(std::string_view drive);

// How many calls of SettledMediumChangeCount found a request of the drive
// still under way and waited for it (for the benchmark's figures and tests).
uint64_t SettlingWaits(std::string_view drive);
