// Device access through the ASPI manager (wnaspi32.dll), loaded on first use.
// Requests are SRBs addressed by host adapter and target (logical unit 0).
//
// Waits are bounded by AspiWaitLimitMs. A request that has not completed by
// then counts as failed (status SS_PENDING, "abandoned"): the manager may
// still write into its SRB, its data buffer and its event, so none of them
// may be freed or reused. The functions below leak their own SRB, event and
// bounce buffers deliberately in that case; a caller whose buffer was used
// must leak it too (TAlignedBuffer::Abandon) and must not close its event.
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/aspi_records.h"
#include "device/drive_outcome.h"
#include "device/toc.h"

using TAspiSupportInfoEntry = DWORD(__cdecl*)();
using TAspiSendCommandEntry = DWORD(__cdecl*)(void* srb);

// The current entries. At module start AspiSupportInfo is LoadAspi and
// AspiSendCommand is null; the first support-info call binds both.
extern TAspiSupportInfoEntry AspiSupportInfo;
extern TAspiSendCommandEntry AspiSendCommand;

// Longest wait for one pending request, in milliseconds (30 s).
extern DWORD AspiWaitLimitMs;

constexpr const char* kAspiManagerFile = "wnaspi32.dll";

// Loads the manager from the host program's folder, else from the system
// folder (never from the current directory or PATH), binds its entries (or
// the fallback that answers kAspiNoManagerInfo) and returns the support-info
// value.
DWORD __cdecl LoadAspi();
// Releases the library and rebinds the lazy loader; nothing when not loaded.
// While any request is still with the manager (abandoned, or still awaited by
// a thread such as a reader that Stop gave up on) the library is not freed but
// left loaded for the rest of the process, since the manager may still run
// code for it.
void UnloadAspi();

// Bits 8-15 of the support info are SS_COMP and there is a command entry.
bool AspiIsUsable();

// Per-request event, as on the host's thread; any other value of the event
// argument is the reader's own event, or null to poll every 10 ms.
extern const HANDLE kAspiEventPerRequest;

// Sends srb and waits for it: with an event (SRB_EVENT_NOTIFY and the event
// in SRB_PostProc added here) or by polling SRB_Status. False when it did not
// complete in time; the SRB then belongs to the manager for good.
bool AspiExecute(SRB_ExecSCSICmd* srb, HANDLE event = kAspiEventPerRequest);

struct TAspiTarget {
  uint8_t adapter = 0;
  uint8_t target = 0;
};

// What one request came to, copied out of its SRB.
struct TAspiResult {
  uint8_t status = SS_PENDING;               // SS_COMP, SS_ERR (sense valid) or a failure
  uint8_t sense[kAspiSenseAreaSize] = {};    // SenseArea
  bool abandoned = false;                    // never completed: see above
  uint8_t SenseKey() const { return sense[2] & 0x0F; }
};

// READ TOC (MSF) into toc; succeeded when status is SS_COMP. The answer goes
// through a buffer of the request's own, so a late write cannot reach toc.
TAspiResult AspiReadTOC(TAspiTarget device, TDiscTOC& toc);
// SET CD SPEED; its outcome matters only when the drive does not answer.
TAspiResult AspiSetSpeed(TAspiTarget device, uint16_t read_speed);
// The outcome of the drive tables for a request's result: Done for SS_COMP,
// Sense for SS_ERR, Abandoned, else AspiStatus; status and sense always kept.
TDriveOutcome AspiOutcome(const TAspiResult& result);

// One attempt to read count sectors from lba into the aligned buffer
// (buffer_bytes, at least count x 2352) through srb, which the caller keeps
// for all its reads: it is zeroed and filled here. When the request is
// abandoned, srb, the buffer and the event belong to the manager for good.
// A read with no command for the style, or one that asks for more than the
// buffer holds, is not sent and ends with SS_INVALID_SRB. with_c2: READ CD
// with each sector's C2 error pointers (2646 bytes a sector).
TAspiResult AspiReadOnce(SRB_ExecSCSICmd& srb, TAspiTarget device, uint8_t command_style, uint32_t lba,
                         uint32_t count, uint8_t* buffer, uint32_t buffer_bytes, HANDLE event, bool with_c2 = false);
// INQUIRY for 36 bytes into the aligned buffer.
TAspiResult AspiInquiry(TAspiTarget device, uint8_t* buffer);
// A command with a short answer (MODE SENSE, GET CONFIGURATION), length bytes into the aligned buffer.
TAspiResult AspiSmallRequest(TAspiTarget device, const uint8_t* cdb, uint8_t cdb_length, uint8_t* buffer,
                             uint16_t length);
