/*
 * Carries the steps that drive tables built on a device handle share: the handle is cast into the
 * opaque state on opening, cast back for each request and closed at the end. The pass-through
 * helpers fill a local request, then let PassThroughOutcome turn its ending into a system error,
 * sense data or success.
 */
#include "device/win32/handle_drive.h"

#include "device/win32/win32_error_text.h"

TDriveOutcome OpenHandleDrive(const TDriveAddress& address, DWORD access, TDriveState& state) {
  HANDLE device = OpenCDDevice(address.drive.c_str(), access);
  if (device == INVALID_HANDLE_VALUE) return TDriveOutcome::System(GetLastError());
  state = reinterpret_cast<TDriveState>(device);
  return {};
}

void CloseHandleDrive(TDriveState state) { CloseHandle(DeviceOf(state)); }

TDriveOutcome PassThroughOutcome(TSptiOutcome outcome, const TSPTIRequest& request) {
  // The last error belongs to the thread and the next system call may replace it, so call this
  // straight after the request.
  if (outcome == TSptiOutcome::TransportFailed) return TDriveOutcome::System(GetLastError());
  TDriveOutcome judged;
  if (outcome == TSptiOutcome::DeviceError) {
    judged.result = TDriveResult::Sense;
    // The request is usually a local of the caller, so its sense bytes have to be taken over
    // before it goes out of scope.
    TakeSense(judged, request.SenseBuf, sizeof request.SenseBuf);
  }
  return judged;
}

TDriveOutcome InquiryThroughPassThrough(TDriveState state, uint8_t data[36]) {
  TSPTIRequest request;
  TSptiOutcome outcome = SptiInquiry(DeviceOf(state), data, request);
  return PassThroughOutcome(outcome, request);
}

TDriveOutcome SmallRequestThroughPassThrough(TDriveState state, const uint8_t* cdb, uint8_t cdb_length, uint8_t* data,
                                             uint16_t length) {
  TSPTIRequest request;
  TSptiOutcome outcome = SptiSmallRequest(DeviceOf(state), cdb, cdb_length, data, length, request);
  return PassThroughOutcome(outcome, request);
}

std::string SystemErrorText(const TDriveOutcome& outcome, const char* tail) {
  // Win32ErrorText takes no code, so the stored one is put back as the thread's last error first;
  // whatever was there is overwritten.
  SetLastError(outcome.system_error);
  return Win32ErrorText() + tail;
}
