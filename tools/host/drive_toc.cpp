/*
 * Opens the drive by its letter, reads its TOC and closes it again, giving back all zeros whenever
 * a step or the TOC's check fails.
 */
#include "drive_toc.h"

#include <windows.h>

#include <cstring>

#include "device/win32/spti_requests.h"

TDiscTOC ReadDriveToc(char letter) {
  TDiscTOC toc;
  std::memset(&toc, 0, sizeof toc);
  const char drive_name[] = {letter, ':', '\0'};
  HANDLE device = OpenCDDevice(drive_name, GENERIC_READ);
  if (device == INVALID_HANDLE_VALUE) return toc;
  if (!CdromReadTOC(device, toc) || !IsUsableToc(toc)) std::memset(&toc, 0, sizeof toc);
  CloseHandle(device);
  return toc;
}
