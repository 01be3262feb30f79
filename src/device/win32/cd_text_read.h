// CD-Text from the drive through each way of reaching it: READ TOC/PMA/ATIP
// format 5 as a SCSI pass-through, as an ASPI request, or the class driver's
// IOCTL_CDROM_READ_TOC_EX with its CD-Text format. Each asks for the header
// first and then for the whole answer (device/cd_text_request.h); each request
// record is zeroed before it is filled. Synchronous on the caller's thread.
//
// False when the drive refuses (a disc without CD-Text ends the command with
// ILLEGAL REQUEST), the request fails, or an ASPI request never completes
// (its buffer is then left to the manager). True with the packs, header
// removed, possibly none.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "device/win32/cdaspi.h"

bool SptiReadCdText(HANDLE device, std::vector<uint8_t>& packs);
bool CdromReadCdText(HANDLE device, std::vector<uint8_t>& packs);
bool AspiReadCdText(TAspiTarget device, std::vector<uint8_t>& packs);
