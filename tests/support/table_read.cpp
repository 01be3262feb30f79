/*
 * Fills a sector request and runs it on a drive opened just for it; a failed open is returned as
 * the outcome, with no read tried.
 */
#include "table_read.h"

TDriveOutcome ReadThroughTable(const TDriveOps& ops, const TDriveAddress& address, const TSectorRead& read,
                               int read_retries) {
  TOpenDrive drive;
  TDriveOutcome opened = OpenDrive(ops, address, drive);
  if (!opened.Ok()) return opened;
  TDriveOutcome outcome = ReadSectorsWithRetries(drive, read, read_retries);
  // Reached after a failed read too, so an opened drive is closed either way.
  CloseDrive(drive);
  return outcome;
}

TSectorRead SectorRead(uint32_t lba, uint32_t count, uint8_t* buffer, uint32_t buffer_bytes, uint8_t command_style,
                       TReadUse use) {
  TSectorRead read;
  read.lba = lba;
  read.count = count;
  read.buffer = buffer;
  read.buffer_bytes = buffer_bytes;
  read.command_style = command_style;
  read.use = use;
  return read;
}
