// A read through a drive table and the one retry rule, as every reader
// makes it: the table opens the drive for the read alone and closes it
// again. For the transport tests, which check what one table sends.
#pragma once

#include "device/drive_ops.h"

TDriveOutcome ReadThroughTable(const TDriveOps& ops, const TDriveAddress& address, const TSectorRead& read,
                               int read_retries);

// A sector read of count sectors from lba into buffer (buffer_bytes).
TSectorRead SectorRead(uint32_t lba, uint32_t count, uint8_t* buffer, uint32_t buffer_bytes, uint8_t command_style,
                       TReadUse use = TReadUse::Stream);
