// The reader's read of one block through each interface, with its retries and
// the rules that decide which failures are passed over.
#include <windows.h>

#include <cstring>

#include "config/settings_values.h"
#include "device/command_blocks.h"
#include "device/read_retries.h"
#include "device/win32/cdwin32.h"
#include "device/win32/win32_error_text.h"
#include "playback/playback_messages.h"
#include "playback/playback_rules.h"
#include "playback/win32/reader_job.h"

namespace {

TBlockRead Judge(TReadVerdict verdict, std::string&& text, std::string& message) {
  if (verdict == TReadVerdict::PassOver) return TBlockRead::Done;
  if (verdict == TReadVerdict::FatalWithMessage) message = std::move(text);
  return TBlockRead::Fatal;
}

std::string ErrorText(DWORD error, const char* tail) {
  SetLastError(error);
  return Win32ErrorText() + tail;
}

// Tries a pass-through read up to the drive's retries, one attempt at a time
// so that Stop is not kept waiting for the remaining ones. error is the
// system's last error after a transport failure.
TSptiOutcome ReadThroughPassThrough(TReaderJob& job, TSptiReadKind kind, uint32_t lba, uint32_t count,
                                    TSPTIRequest& request, DWORD& error) {
  unsigned attempts = ReadAttempts(job.read_retries);
  TSptiOutcome outcome = TSptiOutcome::TransportFailed;
  for (unsigned attempt = 1; attempt <= attempts; ++attempt) {
    outcome = SptiReadSectors(job.device, kind, job.command_style, lba, count, job.buffer, job.buffer_bytes, 1,
                              request);
    if (outcome == TSptiOutcome::Success) break;
    error = GetLastError();
    if (!KeepGoing(job)) break;
  }
  return outcome;
}

// The Win32 interface streams with its own READ CD through the pass-through
// request; only the call's result counts.
TBlockRead ReadWin32(TReaderJob& job, uint32_t lba, uint32_t count, std::string& message) {
  TSPTIRequest request;
  DWORD error = 0;
  TSptiOutcome outcome = ReadThroughPassThrough(job, TSptiReadKind::Win32Stream, lba, count, request, error);
  if (outcome == TSptiOutcome::Success) return TBlockRead::Done;
  if (!KeepGoing(job)) return TBlockRead::Stopped;
  return Judge(Win32StreamFailure(error, job.is_last_track, job.ignore_read_errors), ErrorText(error, ". Here."),
               message);
}

TBlockRead ReadSpti(TReaderJob& job, uint32_t lba, uint32_t count, std::string& message) {
  TSPTIRequest request;
  DWORD error = 0;
  TSptiOutcome outcome = ReadThroughPassThrough(job, TSptiReadKind::Spti, lba, count, request, error);
  if (outcome == TSptiOutcome::Success) return TBlockRead::Done;
  if (!KeepGoing(job)) return TBlockRead::Stopped;
  // A failed call leaves nothing to play, whatever errors are ignored.
  if (outcome == TSptiOutcome::TransportFailed)
    return Judge(TReadVerdict::FatalWithMessage, ErrorText(error, "."), message);
  uint8_t key = request.SenseBuf[2] & 0x0F;
  return Judge(SenseFailure(key, job.ignore_read_errors), SptiErrorMessage(request.SenseBuf), message);
}

// The thread's own request record, zeroed and filled again for every attempt.
void FillAspiRead(TReaderJob& job, uint32_t lba, uint32_t count) {
  SRB_ExecSCSICmd& srb = *job.srb;
  std::memset(&srb, 0, sizeof srb);
  srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
  srb.SRB_HaId = job.aspi.adapter;
  srb.SRB_Flags = SRB_DIR_IN;
  srb.SRB_Target = job.aspi.target;
  srb.SRB_Lun = 0;
  srb.SRB_BufLen = job.buffer_bytes;
  srb.SRB_BufPointer = job.buffer;
  srb.SRB_SenseLen = SENSE_LEN;
  srb.SRB_CDBLen = BuildReadCommand(srb.CDBByte, job.command_style, lba, count);
}

TBlockRead ReadAspi(TReaderJob& job, uint32_t lba, uint32_t count, std::string& message) {
  SRB_ExecSCSICmd& srb = *job.srb;
  unsigned attempts = ReadAttempts(job.read_retries);
  for (unsigned attempt = 1; attempt <= attempts; ++attempt) {
    FillAspiRead(job, lba, count);
    if (srb.SRB_CDBLen == 0) {
      srb.SRB_Status = SS_INVALID_SRB;  // no command for this style: nothing is sent
      break;
    }
    // The event (when there is one) is added by AspiExecute.
    if (!AspiExecute(&srb, job.event)) {
      // Never completed: the manager may still write into the request, the
      // buffer and the event, so the thread keeps all three.
      job.request_abandoned = true;
      // Stop came meanwhile: nobody is to be told about this track any more.
      if (!KeepGoing(job)) return TBlockRead::Stopped;
      const uint8_t no_sense[kAspiSenseAreaSize] = {};
      message = AspiErrorMessage(SS_PENDING, no_sense);
      return TBlockRead::Fatal;
    }
    if (srb.SRB_Status != SS_ERR || !KeepGoing(job)) break;
  }
  if (srb.SRB_Status == SS_COMP) return TBlockRead::Done;
  if (!KeepGoing(job)) return TBlockRead::Stopped;
  uint8_t key = srb.SenseArea[2] & 0x0F;
  return Judge(SenseFailure(key, job.ignore_read_errors), AspiErrorMessage(srb.SRB_Status, srb.SenseArea),
               message);
}

}  // namespace

TBlockRead ReadBlock(TReaderJob& job, uint32_t lba, uint32_t count, std::string& message) {
  switch (job.active_interface) {
    case kInterfaceAspi:
      return ReadAspi(job, lba, count, message);
    case kInterfaceSpti:
      return ReadSpti(job, lba, count, message);
    default:
      return ReadWin32(job, lba, count, message);
  }
}
