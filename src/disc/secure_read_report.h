// What a secure read of a track met: how many sectors needed reading again,
// which never agreed (the first few kept by position), and what the drive
// gave it. Portable; a fixed record, so that keeping it allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TSecureReadReport {
  uint32_t sectors_delivered = 0;
  bool secure = false;        // the read compared what it delivered
  bool c2_pointers = false;   // with the drive's C2 error pointers
  bool drive_caches = false;  // the drive answered re-reads from a cache, which was defeated
  uint32_t sectors_reread = 0;
  uint32_t never_agreed = 0;  // sectors delivered as a failed read instead
  static constexpr size_t kKeptPositions = 16;
  std::array<uint32_t, kKeptPositions> never_agreed_sectors{};  // from the track's start

  void NeverAgreed(uint32_t track_sector) {
    if (never_agreed < kKeptPositions) never_agreed_sectors[never_agreed] = track_sector;
    ++never_agreed;
  }
};

// A sector's time in the track as mm:ss.ff (75 frames a second).
std::string SectorTime(uint32_t track_sector);
// One line for the user: "secure read: 3 sectors read again, 1 never agreed
// (at 01:02.03); C2 pointers used; no audio cache", or that the read was not secure.
std::string SecureReadSummary(const TSecureReadReport& report);

// The extended file info's field of our own that answers the summary of
// the track's last rip.
constexpr const char* kSecureReadField = "secure_read";

// The last extended read of each track that delivered anything, by drive,
// disc serial and track: what the CD Info Box and the extended file info
// tell. Thread-safe; the lock is a leaf.
void KeepRipReport(const std::string& drive, uint32_t serial, uint32_t track, const TSecureReadReport& report);
bool LastRipReport(const std::string& drive, uint32_t serial, uint32_t track, TSecureReadReport& report);
void ForgetRipReports();
