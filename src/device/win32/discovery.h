// Discovery of the ASPI CD devices and the pairing of a drive letter's device
// with its ASPI address.
#pragma once

#include <cstdint>

#include "device/aspi_devices.h"
#include "device/drive_ops.h"
#include "device/win32/cdaspi.h"

// Fills the table with every CD device on every adapter ASPI reports (the
// first 16 adapters and devices). Empty when ASPI is not usable. Silent.
void EnumerateAspiDevices(TAspiDeviceTable& table);

// The adapter and target to use for device_number on drive_name ("D:").
// Once per device number and run, the entry is corrected from the address
// the system reports for the drive letter (its port taken as the adapter).
// False for a device number the table has no entry for (>= 16, e.g. 255).
bool ResolveAspiAddress(TAspiDeviceTable& table, const char* drive_name, uint8_t device_number,
                        TAspiTarget& device);
// The address through which a table that reaches drives by adapter opens
// address.drive's ASPI device: resolved in the table as above, with the
// alignment mask its adapter's buffers need. A device number outside the
// table leaves the address without a device, which the ASPI table refuses.
void RouteToAspiDevice(TAspiDeviceTable& table, uint8_t device_number, TDriveAddress& address,
                       uint16_t& buffer_mask);
