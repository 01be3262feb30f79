/*
 * Builds the table of ASPI CD devices and later turns a device number into the adapter and target
 * to open. EnumerateAspiDevices has to run first: it resets the counts, stores each answering
 * adapter's limits and scans that adapter's targets, and the routing reads the same table.
 * Resolution is lazy: the first request for a device number may replace its scanned address with
 * the one the system reports for the drive letter, and later requests reuse the stored entry.
 */
#include "device/win32/discovery.h"

#include <cstring>

#include "device/aligned_buffer.h"
#include "device/aspi_device_scan.h"
#include "device/command_blocks.h"
#include "device/read_retry.h"
#include "device/win32/spti_requests.h"

static_assert(IOCTL_SCSI_GET_ADDRESS == 0x41018, "address request code");

namespace {

// The adapter's answer, sent without an event: an adapter inquiry is
// answered by the time the call returns.
bool InquireAdapter(uint8_t adapter, SRB_HAInquiry& answer) {
  // Clearing the whole block keeps stale stack bytes out of the fields not set here and out of the
  // status tested below.
  std::memset(&answer, 0, sizeof answer);
  answer.SRB_Cmd = SC_HA_INQUIRY;
  answer.SRB_HaId = adapter;
  AspiSendCommand(&answer);
  return answer.SRB_Status == SS_COMP;
}

// Asks every target of the adapter for its INQUIRY data. A request that
// never completes ends the adapter's scan: a hung device would otherwise hold
// the host's thread for every further target.
void ScanAdapter(TAspiDeviceTable& table, uint8_t adapter, uint16_t mask, uint8_t targets) {
  // One buffer, aligned to the adapter's mask, serves all its targets in turn. If it cannot be
  // had, the adapter stays counted but adds no devices.
  TAlignedBuffer buffer;
  if (!buffer.Allocate(kInquiryLength, mask)) return;
  for (uint8_t target = 0; target < targets; ++target) {
    if (table.AspiDeviceCount >= kMaxAspiDevices) break;
    TAspiResult result;
    // The result lives outside the lambda, so the checks below judge the latest attempt.
    SendPastUnitAttention([&] {
      result = AspiInquiry({adapter, target}, buffer.Data());
      return AspiOutcome(result);
    });
    if (result.abandoned) {
      buffer.Abandon();  // leaked on purpose: the manager may still write it
      return;
    }
    if (result.status == SS_COMP && IsCdDeviceType(buffer.Data()[0]))
      AddAspiDevice(table, adapter, target, buffer.Data());
  }
}

}  // namespace

void EnumerateAspiDevices(TAspiDeviceTable& table) {
  table.AspiDeviceCount = 0;
  table.AspiAdapterCount = 0;
  if (!AspiIsUsable()) return;
  uint8_t adapters = AspiSupportAdapters(AspiSupportInfo());
  if (adapters > kMaxAspiAdapters) adapters = kMaxAspiAdapters;
  table.AspiAdapterCount = adapters;
  for (uint8_t adapter = 0; adapter < adapters; ++adapter) {
    SRB_HAInquiry answer;
    // Set before the inquiry, so an adapter that does not answer is left with a maximum of 0 and
    // is not scanned, though it still counts in AspiAdapterCount.
    table.AspiAdapterMaxTransfer[adapter] = 0;
    if (!InquireAdapter(adapter, answer)) continue;
    // The mask is stored low byte first: bytes 0xFF, 0x01 give 0x01FF.
    uint16_t mask = static_cast<uint16_t>(answer.HA_Unique[0] | answer.HA_Unique[1] << 8);
    table.AspiAdapterAlignment[adapter] = mask;
    // Four bytes, low byte first: 00 00 01 00 give 65536. The top byte is widened to unsigned
    // before the shift, since a value of 0x80 or more would not fit a signed int.
    table.AspiAdapterMaxTransfer[adapter] = static_cast<uint32_t>(answer.HA_Unique[4]) | answer.HA_Unique[5] << 8 |
                                            answer.HA_Unique[6] << 16 |
                                            static_cast<uint32_t>(answer.HA_Unique[7]) << 24;
    ScanAdapter(table, adapter, mask, AspiTargetsToScan(answer.HA_Unique[3]));
  }
}

bool ResolveAspiAddress(TAspiDeviceTable& table, const char* drive_name, uint8_t device_number,
                        TAspiTarget& device) {
  if (device_number >= kMaxAspiDevices) return false;
  if (!table.AspiAddressResolved[device_number]) {
    // Marked before the attempt, so a drive that does not open or gives no address is not asked
    // again; the scanned entry then stays in use.
    table.AspiAddressResolved[device_number] = true;
    HANDLE handle = OpenCDDevice(drive_name, GENERIC_READ | GENERIC_WRITE);
    if (handle != INVALID_HANDLE_VALUE) {
      SCSI_ADDRESS address;
      ZeroMemory(&address, sizeof address);
      address.Length = sizeof address;
      DWORD returned = 0;
      if (DeviceIoControl(handle, IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof address, &returned,
                          nullptr))
        table.AspiDeviceAddress[device_number] = static_cast<uint16_t>(address.PortNumber * 256 + address.TargetId);
      CloseHandle(handle);
    }
  }
  // The high byte is the adapter and the low byte the target: port 1, target 4 is stored as 260
  // (0x0104) and splits back into 1 and 4.
  uint16_t entry = table.AspiDeviceAddress[device_number];
  device.adapter = static_cast<uint8_t>(entry >> 8);
  device.target = static_cast<uint8_t>(entry);
  return true;
}

void RouteToAspiDevice(TAspiDeviceTable& table, uint8_t device_number, TDriveAddress& address,
                       uint16_t& buffer_mask) {
  TAspiTarget device;
  // The count is tested first, so a number the scan did not fill opens no drive. On this return
  // both address and buffer_mask keep the caller's values.
  if (device_number >= table.AspiDeviceCount ||
      !ResolveAspiAddress(table, address.drive.c_str(), device_number, device))
    return;
  address.aspi_device_known = true;
  address.aspi_adapter = device.adapter;
  address.aspi_target = device.target;
  buffer_mask = AspiAdapterMask(table, device.adapter);
}
