/*
 * Words the outcome of a secure read for the user and keeps the latest report of each track in a
 * map shared by all threads. KeepRipReport replaces what an earlier rip of the same key left,
 * LastRipReport hands out a copy, and ForgetRipReports empties the map.
 */
#include "disc/secure_read_report.h"

#include <cstdio>
#include <map>
#include <tuple>

#include "common/common.h"
#include "common/lock.h"

namespace {

using TRipKey = std::tuple<std::string, uint32_t, uint32_t>;

TLock g_lock;
std::map<TRipKey, TSecureReadReport> g_reports;  // under g_lock

TRipKey KeyOf(const std::string& drive, uint32_t serial, uint32_t track) {
  // Only the first character counts, in upper case, so "d:" and "D:\" share their reports.
  return {AsciiUpperCase(std::string_view(drive).substr(0, 1)), serial, track};
}

}  // namespace

std::string SectorTime(uint32_t track_sector) {
  char text[16];
  // 4500 sectors make a minute: sector 4727 gives 01:03.02.
  std::snprintf(text, sizeof text, "%02u:%02u.%02u", track_sector / 4500, track_sector / 75 % 60, track_sector % 75);
  return text;
}

std::string SecureReadSummary(const TSecureReadReport& report) {
  if (!report.secure) return "not a secure read: the drive's sectors were taken as they came";
  std::string text = "secure read: " + std::to_string(report.sectors_reread) + " sector" +
                     (report.sectors_reread == 1 ? "" : "s") + " read again, " +
                     std::to_string(report.never_agreed) + " never agreed";
  if (report.never_agreed > 0) {
    text += " (at ";
    // The count runs on past the 16 positions kept, so it cannot bound the loop by itself. With 20
    // sectors, 16 times are listed and ", ..." follows.
    size_t kept = report.never_agreed < TSecureReadReport::kKeptPositions ? report.never_agreed
                                                                          : TSecureReadReport::kKeptPositions;
    for (size_t i = 0; i < kept; ++i) text += (i ? ", " : "") + SectorTime(report.never_agreed_sectors[i]);
    if (report.never_agreed > kept) text += ", ...";
    text += ")";
  }
  text += report.c2_pointers ? "; C2 pointers used" : "; no C2 pointers: every block read twice";
  text += report.drive_caches ? "; audio cache defeated" : "; no audio cache";
  return text;
}

void KeepRipReport(const std::string& drive, uint32_t serial, uint32_t track, const TSecureReadReport& report) {
  // Built before the lock is taken, which keeps the string work out of the locked section.
  TRipKey key = KeyOf(drive, serial, track);
  TLockHold guard(g_lock);
  g_reports[key] = report;
}

bool LastRipReport(const std::string& drive, uint32_t serial, uint32_t track, TSecureReadReport& report) {
  TRipKey key = KeyOf(drive, serial, track);
  TLockHold guard(g_lock);
  auto found = g_reports.find(key);
  if (found == g_reports.end()) return false;
  report = found->second;
  return true;
}

void ForgetRipReports() {
  TLockHold guard(g_lock);
  g_reports.clear();
}
