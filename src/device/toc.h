// The table of contents as READ TOC (format 0, MSF addresses) returns it; the
// same layout the CD-ROM class driver's TOC request fills.
#pragma once

#include <cstdint>

constexpr uint32_t kSectorBytes = 2352;      // one raw CD-DA sector
constexpr uint32_t kSectorFrames = 588;      // stereo 16-bit sample frames per sector
constexpr uint32_t kSectorsPerSecond = 75;
constexpr uint32_t kPregapFrames = 150;      // MSF 00:02:00, where LBA 0 begins
constexpr uint8_t kControlDataTrack = 0x04;
constexpr uint8_t kLeadOutTrackNumber = 0xAA;
constexpr unsigned kMaxTracks = 99;

#pragma pack(push, 1)
struct TTrackEntry {
  uint8_t Reserved;
  uint8_t AdrControl;  // ADR in the high four bits, CONTROL in the low four
  uint8_t TrackNumber;
  uint8_t Reserved1;
  uint8_t Address[4];  // 0, minute, second, frame
};

struct TDiscTOC {
  uint8_t Length[2];  // big-endian, not read
  uint8_t FirstTrack;
  uint8_t LastTrack;
  TTrackEntry TrackData[100];
};
#pragma pack(pop)

static_assert(sizeof(TTrackEntry) == 8, "track entry layout");
static_assert(sizeof(TDiscTOC) == 804, "TOC layout");
