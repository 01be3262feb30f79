#include "device/win32/cd_text_read.h"

#include <winioctl.h>
#include <ntddcdrm.h>

#include <cstring>
#include <new>

#include "device/cd_text_request.h"
#include "device/command_blocks.h"
#include "device/win32/cdwin32.h"

static_assert(sizeof(CDROM_READ_TOC_EX) == 4, "READ TOC EX layout");

namespace {

constexpr UCHAR kCdTextSenseLength = 14;

}  // namespace

bool SptiReadCdText(HANDLE device, std::vector<uint8_t>& packs) {
  return ReadCdTextAnswer(
      [device](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
        TSPTIRequest request;
        ZeroMemory(&request, sizeof request);
        SCSI_PASS_THROUGH_DIRECT& spt = request.Spt;
        spt.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
        spt.SenseInfoLength = kCdTextSenseLength;
        spt.DataIn = SCSI_IOCTL_DATA_IN;
        spt.DataTransferLength = allocation;
        spt.TimeOutValue = kSptiTimeoutSeconds;
        spt.DataBuffer = buffer;
        spt.SenseInfoOffset = offsetof(TSPTIRequest, SenseBuf);
        spt.CdbLength = BuildReadCdText(spt.Cdb, allocation);
        // Sense data means the drive refused: no CD-Text on this disc.
        if (!SptiExecute(device, request) || request.SenseBuf[0] != 0) return false;
        received = spt.DataTransferLength;
        return true;
      },
      packs);
}

bool CdromReadCdText(HANDLE device, std::vector<uint8_t>& packs) {
  return ReadCdTextAnswer(
      [device](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
        CDROM_READ_TOC_EX request;
        ZeroMemory(&request, sizeof request);
        request.Format = CDROM_READ_TOC_EX_FORMAT_CDTEXT;
        DWORD returned = 0;
        if (!DeviceIoControl(device, IOCTL_CDROM_READ_TOC_EX, &request, sizeof request, buffer, allocation,
                             &returned, nullptr))
          return false;
        received = returned;
        return true;
      },
      packs);
}

bool AspiReadCdText(TAspiTarget device, std::vector<uint8_t>& packs) {
  return ReadCdTextAnswer(
      [device](uint8_t* buffer, uint16_t allocation, uint32_t& received) {
        // The request's own buffer and SRB: one that never completes leaves
        // both to the manager, which may still write them.
        auto* answer = new (std::nothrow) uint8_t[allocation];
        auto* srb = new (std::nothrow) SRB_ExecSCSICmd;
        if (!answer || !srb) {
          delete[] answer;
          delete srb;
          return false;
        }
        std::memset(answer, 0, allocation);
        std::memset(srb, 0, sizeof *srb);
        srb->SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb->SRB_HaId = device.adapter;
        srb->SRB_Flags = SRB_DIR_IN;
        srb->SRB_Target = device.target;
        srb->SRB_BufLen = allocation;
        srb->SRB_BufPointer = answer;
        srb->SRB_SenseLen = SENSE_LEN;
        srb->SRB_CDBLen = BuildReadCdText(srb->CDBByte, allocation);
        if (!AspiExecute(srb)) return false;
        bool done = srb->SRB_Status == SS_COMP;
        // ASPI gives no transfer count: the header's length bounds what is used.
        if (done) std::memcpy(buffer, answer, allocation);
        if (done) received = allocation;
        delete srb;
        delete[] answer;
        return done;
      },
      packs);
}
