// Filling the table of ASPI CD devices from adapter and INQUIRY answers.
#pragma once

#include <cstdint>

#include "device/aspi_devices.h"

constexpr uint8_t kPeripheralTypeCd = 5;  // CD/DVD device

// Targets to scan on an adapter that reports this maximum: 8 or 16 as
// reported, 8 for any other value.
uint8_t AspiTargetsToScan(uint8_t reported_max_targets);
// Byte 0 of INQUIRY data names a CD device (peripheral type in bits 0-4).
bool IsCdDeviceType(uint8_t inquiry_byte0);
// Vendor (bytes 8-15) without trailing blanks, one blank, product (bytes
// 16-31) without trailing blanks; cut to the table's 24 characters.
void MakeAspiDeviceName(const uint8_t inquiry[36], char name[kAspiDeviceNameSize]);
// Appends a device at adapter/target named from its INQUIRY data; false when
// the table is full.
bool AddAspiDevice(TAspiDeviceTable& table, uint8_t adapter, uint8_t target, const uint8_t inquiry[36]);
// The adapter's alignment mask; 0 for an adapter number the table has no room for.
uint16_t AspiAdapterMask(const TAspiDeviceTable& table, uint8_t adapter);
// The most bytes one request of the adapter may move, as its inquiry said; 0
// when it did not say, or for an adapter number the table has no room for.
uint32_t AspiAdapterMaxTransfer(const TAspiDeviceTable& table, uint8_t adapter);

// Sectors per request of a rip through ASPI: every request costs a wait for
// the manager's answer, so a rip reads as many sectors at a time as the
// adapter moves in one request (at least 1, at most kMaxAspiRipSectors),
// whatever the drive's BufferSize (buffer_sectors) says; an adapter that did
// not say (max_transfer 0) is read in buffer_sectors. sector_bytes: what a
// sector takes in the request (more with C2 pointers after it).
constexpr uint32_t kMaxAspiRipSectors = 128;
uint32_t AspiRipSectors(uint32_t buffer_sectors, uint32_t max_transfer, uint32_t sector_bytes);
