// What the SPTI and CD-ROM tables share: both open the drive letter's device
// and keep its handle as their state.
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/drive_ops.h"
#include "device/win32/spti_requests.h"

inline HANDLE DeviceOf(TDriveState state) { return reinterpret_cast<HANDLE>(state); }

// OpenCDDevice with access; the handle becomes the state.
TDriveOutcome OpenHandleDrive(const TDriveAddress& address, DWORD access, TDriveState& state);
void CloseHandleDrive(TDriveState state);
// A pass-through outcome with the thread's last error or the sense data.
TDriveOutcome PassThroughOutcome(TSptiOutcome outcome, const TSPTIRequest& request);
TDriveOutcome InquiryThroughPassThrough(TDriveState state, uint8_t data[36]);
TDriveOutcome SmallRequestThroughPassThrough(TDriveState state, const uint8_t* cdb, uint8_t cdb_length, uint8_t* data,
                                             uint16_t length);
// The system's text for the outcome's error code, then tail.
std::string SystemErrorText(const TDriveOutcome& outcome, const char* tail);
