// Finding a drive's read offset for the read-options dialog, on a thread of
// its own so that the dialog stays responsive: the drive's identity (its
// INQUIRY names, which AccurateRip's list of drives is matched on), its
// entry in that list, or the search on the disc in it
// (disc_offset_search.h). The dialog keeps the finder it started and reads
// its state when told; the thread posts the dialog's window a message after
// each step, and never once the dialog has let go (Abandon), whatever the
// thread is doing then. The thread ends at its next step after that.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/lock.h"
#include "device/aspi_devices.h"
#include "metadata/accuraterip/win32/accuraterip_lookup.h"

enum class TOffsetFinding { Identity, FromList, FromDisc };

struct TOffsetFinderSetup {
  TOffsetFinding What = TOffsetFinding::Identity;
  // The drive as the dialog shows its options.
  std::string Drive;  // "D:"
  uint8_t Interface = 0;
  uint8_t DeviceNumber = 0;
  TAspiDeviceTable AspiDevices{};
  uint8_t CommandStyle = 0;
  int ReadRetries = 0;
  TAccurateRipService Service;
};

struct TOffsetFinderState {
  bool Done = false;
  std::string Identity;  // "VENDOR PRODUCT REVISION" once the drive has said
  std::string Status;    // the step under way, then what came of it
  bool Found = false;    // Offset holds the drive's read offset
  int32_t Offset = 0;
};

class TOffsetFinder {
 public:
  // Starts the thread; null when none can be made. window gets message
  // (both parameters 0) after each change of the state.
  static std::shared_ptr<TOffsetFinder> Start(const TOffsetFinderSetup& setup, HWND window, UINT message);

  TOffsetFinderState State() const;
  // The user stops it: the thread ends at its next step, and says so.
  void Stop() { stopped_ = true; }
  // The dialog lets go: no message after this returns.
  void Abandon();

 private:
  void Run(const TOffsetFinderSetup& setup);
  // Takes the thread's state and tells the window, if it still listens.
  void Update(const TOffsetFinderState& state);

  mutable TLock lock_;
  TOffsetFinderState state_;  // under lock_
  HWND window_ = nullptr;     // under lock_; null once abandoned
  UINT message_ = 0;
  std::atomic<bool> stopped_{false};
};
