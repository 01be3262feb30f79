// CD-Text from the drive through each way of reaching it: READ TOC/PMA/ATIP
// format 5 as a SCSI pass-through, as an ASPI request, or the class driver's
// IOCTL_CDROM_READ_TOC_EX with its CD-Text format. Each asks for the header
// first and then for the whole answer (device/cd_text_request.h); each request
// record is zeroed before it is filled. Synchronous on the caller's thread.
//
// The outcome is the failing request's: a disc without CD-Text is refused as
// drives refuse it (ILLEGAL REQUEST 5/24/00; through the class driver
// ERROR_INVALID_FUNCTION); an ASPI request that never completes is Abandoned,
// its buffer left to the manager. Done with the packs, header removed,
// possibly none.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "device/drive_outcome.h"
#include "device/win32/cdaspi.h"

TDriveOutcome SptiReadCdText(HANDLE device, std::vector<uint8_t>& packs);
TDriveOutcome CdromReadCdText(HANDLE device, std::vector<uint8_t>& packs);
TDriveOutcome AspiReadCdText(TAspiTarget device, std::vector<uint8_t>& packs);
