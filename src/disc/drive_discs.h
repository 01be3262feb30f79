// The disc in each drive, as the module last read it: its TOC, the volume
// serial it came with, the drive's medium-change count it was read under,
// and its description. A disc is never changed once published; reading
// another one replaces it whole, so whoever took it keeps a disc that stays
// as it was while another thread meets the next one.
//
// Portable; any thread. The table's lock is held only to take or swap a
// disc, never across a device request. When several threads find a drive's
// disc unknown at once, the first reads the TOC and the others wait for that
// one read and take its result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "device/drive_ops.h"
#include "device/toc.h"
#include "disc/disc_description.h"

struct TDriveDisc {
  TDiscTOC Toc{};
  // 0: the disc has no volume serial (or none could be had), and is read
  // again every time.
  uint32_t Serial = 0;
  // The drive's medium-change count when its TOC was read: another count
  // now means the disc may have changed since.
  uint32_t ChangeCount = 0;
  TDiscDescription Description;  // of Toc, DiscSerial = Serial
};
using TDiscRef = std::shared_ptr<const TDriveDisc>;

// The drive's last published disc; null when none was read (or the name is
// no drive letter).
TDiscRef DiscInDrive(std::string_view drive);

// Takes a complete, usable TOC (IsUsableToc) as the drive's disc, read
// under change_count; returns the published disc.
TDiscRef PublishToc(std::string_view drive, const TDiscTOC& toc, uint32_t serial, uint32_t change_count);

// A reader that found its disc still in the drive after a medium change (the
// same tracks read again) says so: when disc is the drive's published one,
// it counts as known under change_count from now on, so that no probe reads
// it again. Allocates nothing.
void ConfirmDisc(std::string_view drive, const TDiscRef& disc, uint32_t change_count);
// The medium-change count a disc is known under: the drive's confirmed one
// while it is the published disc, else the one it was read under.
uint32_t KnownChangeCount(std::string_view drive, const TDiscRef& disc);

// Reads a drive's TOC into toc: one device request (or open, request,
// close), counting the medium changes it met in changes_met
// (ReadUsableToc).
using TTocRead = std::function<TDriveOutcome(TDiscTOC& toc, uint32_t& changes_met)>;

// The disc now in the drive whose volume serial is serial: the published
// one while it is still in the drive, else the one read_toc reads, which is
// published when whole and usable. A read that another thread has under way
// for the same serial is waited for and its result taken instead. Null when
// the read fails; outcome says why (Done when no read was needed), and the
// drive's published disc stays as it was. read_again: the published disc is
// not taken even if it is still in the drive (another interface is to read
// the TOC).
TDiscRef ProbeDrive(std::string_view drive, uint32_t serial, const TTocRead& read_toc, TDriveOutcome& outcome,
                    bool read_again = false);

// One TOC read on a drive opened for it alone (address.single_request): open,
// READ TOC, close. toc is to be used only when the read is Ok.
TDriveOutcome ReadTocAlone(const TDriveOps& ops, const TDriveAddress& address, TDiscTOC& toc,
                           uint32_t& changes_met);

// The medium-change count a disc read between the counts before and after
// is read under: the count after, when the read met every change counted
// meanwhile itself (its TOC is the new disc's); else the count before, so
// that the next probe reads again.
uint32_t CountReadUnder(uint32_t before, uint32_t after, uint32_t changes_met);

// Every drive's disc forgotten (Quit, and tests).
void ForgetDriveDiscs();
