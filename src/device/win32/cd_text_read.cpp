/*
 * Reads a disc's CD-Text packs over three transports that differ in how a single request travels.
 * Each public function gives ReadWith a lambda that sends one request of a given allocation
 * length, and ReadWith passes it on to ReadCdTextAnswer, which decides what to ask for and fills
 * the packs. A lambda reports its byte count through received and its success or failure through
 * the outcome it returns.
 */
#include "device/win32/cd_text_read.h"

#include <winioctl.h>
#include <ntddcdrm.h>

#include <cstring>
#include <new>

#include "device/cd_text_request.h"
#include "device/command_blocks.h"
#include "device/win32/spti_requests.h"

static_assert(sizeof(CDROM_READ_TOC_EX) == 4, "READ TOC EX layout");

namespace {

constexpr UCHAR kCdTextSenseLength = 14;
constexpr uint8_t kNoResources = 0xE5;  // SS_NO_RESOURCES

// The packs, or the outcome of the request that failed. Unit attention,
// which only the first request can meet, is the caller's (drive_ops.h sends
// the whole read again).
template <typename Send>
TDriveOutcome ReadWith(Send send, std::vector<uint8_t>& packs) {
  // Overwritten by each send, so after a failed request it holds that request's outcome, with its
  // sense data or error code, which the bool given to ReadCdTextAnswer cannot carry.
  TDriveOutcome failed;
  bool ok = ReadCdTextAnswer(
      [&](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
        failed = send(buffer, allocation, received);
        return failed.Ok();
      },
      packs);
  return ok ? TDriveOutcome{} : failed;
}

}  // namespace

TDriveOutcome SptiReadCdText(HANDLE device, std::vector<uint8_t>& packs) {
  return ReadWith(
      [device](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
        TSPTIRequest request;
        PrepareRequest(request, kCdTextSenseLength, allocation, buffer);
        SCSI_PASS_THROUGH_DIRECT& spt = request.Spt;
        // PrepareRequest comes before this, since the command block is written into the record it
        // sets up.
        spt.CdbLength = BuildReadCdText(spt.Cdb, allocation);
        if (!SptiExecute(device, request)) return TDriveOutcome::System(GetLastError());
        TDriveOutcome outcome;
        // The pass-through call can succeed although the drive refused the command, so the sense
        // buffer is checked as well; a nonzero first byte means sense data came back.
        if (request.SenseBuf[0] != 0) {
          outcome.result = TDriveResult::Sense;
          TakeSense(outcome, request.SenseBuf, sizeof request.SenseBuf);
          return outcome;
        }
        // The driver has replaced the requested length with the number of bytes actually
        // transferred.
        received = spt.DataTransferLength;
        return outcome;
      },
      packs);
}

TDriveOutcome CdromReadCdText(HANDLE device, std::vector<uint8_t>& packs) {
  return ReadWith(
      [device](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
        CDROM_READ_TOC_EX request;
        ZeroMemory(&request, sizeof request);
        request.Format = CDROM_READ_TOC_EX_FORMAT_CDTEXT;
        DWORD returned = 0;
        // The class driver builds the command itself from the four-byte record, which is the input
        // here, while the answer goes straight into buffer.
        if (!DeviceIoControl(device, IOCTL_CDROM_READ_TOC_EX, &request, sizeof request, buffer, allocation,
                             &returned, nullptr))
          return TDriveOutcome::System(GetLastError());
        received = returned;
        return TDriveOutcome{};
      },
      packs);
}

TDriveOutcome AspiReadCdText(TAspiTarget device, std::vector<uint8_t>& packs) {
  return ReadWith(
      [device](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
        // The request's own buffer and SRB: one that never completes leaves
        // both to the manager, which may still write them.
        auto* answer = new (std::nothrow) uint8_t[allocation];
        auto* srb = new (std::nothrow) SRB_ExecSCSICmd;
        // Either allocation may have failed alone; deleting the null one does nothing.
        if (!answer || !srb) {
          delete[] answer;
          delete srb;
          return TDriveOutcome::Aspi(kNoResources);
        }
        // Bytes the drive does not send stay zero. This matters because received is later set to
        // the whole allocation.
        std::memset(answer, 0, allocation);
        std::memset(srb, 0, sizeof *srb);
        srb->SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb->SRB_HaId = device.adapter;
        // Set before AspiExecute, which adds its event flag to this value.
        srb->SRB_Flags = SRB_DIR_IN;
        srb->SRB_Target = device.target;
        srb->SRB_BufLen = allocation;
        srb->SRB_BufPointer = answer;
        srb->SRB_SenseLen = SENSE_LEN;
        srb->SRB_CDBLen = BuildReadCdText(srb->CDBByte, allocation);
        TAspiResult result;
        // On false neither srb nor answer is deleted, and the caller's buffer was never given to
        // the manager, so the caller may go on using it.
        if (!AspiExecute(srb)) {
          result.abandoned = true;
          return AspiOutcome(result);
        }
        result.status = srb->SRB_Status;
        // Sense is copied on failure too, before srb is deleted, because AspiOutcome needs it to
        // describe a refusal.
        std::memcpy(result.sense, srb->SenseArea, sizeof result.sense);
        // ASPI gives no transfer count: the header's length bounds what is used.
        if (result.status == SS_COMP) {
          std::memcpy(buffer, answer, allocation);
          received = allocation;
        }
        delete srb;
        delete[] answer;
        return AspiOutcome(result);
      },
      packs);
}
