// The table of contents as READ TOC (format 0, MSF addresses) returns it; the
// same layout the CD-ROM class driver's TOC request fills.
#pragma once

#include <cstdint>

constexpr uint32_t kSectorBytes = 2352;      // one raw CD-DA sector
constexpr uint32_t kSectorFrames = 588;      // stereo 16-bit sample frames per sector
constexpr uint32_t kSectorsPerSecond = 75;
constexpr uint32_t kPregapFrames = 150;      // MSF 00:02:00, where LBA 0 begins
// CONTROL bits of a track entry.
constexpr uint8_t kControlPreEmphasis = 0x01;
constexpr uint8_t kControlDataTrack = 0x04;
constexpr uint8_t kLeadOutTrackNumber = 0xAA;
constexpr unsigned kMaxTracks = 99;
// How far drives return their audio early or late (the read offset), in
// sample frames either way; no drive's offset lies further.
constexpr int32_t kMaxReadOffset = 5000;
// An enhanced CD's data session begins this many frames after the audio
// session's lead-out: the lead-out, the second lead-in and the data track's
// pre-gap lie between them.
constexpr uint32_t kDataSessionGapFrames = 11400;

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

// Decoding of a TOC. The entries begin with the first track's: track t's is
// TrackData[t - FirstTrack] (a first track of 0 counts as 1), and the entry
// after the last track's is the lead-out. Pressings whose first track is 2 or
// later exist; their lower track numbers are not on the disc. Every function
// answers 0 or false for a track that is not on the disc, so no call can
// index past the entries.

// False for a reply whose last track is above 99 (it would index past the 100
// entries) or below its first track. Callers treat such a reply as a failed read.
bool IsUsableToc(const TDiscTOC& toc);
// The last track number: tracks are numbered up to it.
unsigned TocLastTrack(const TDiscTOC& toc);
// The number of the track whose entry comes first (1 for a first track of 0).
unsigned TocFirstTrack(const TDiscTOC& toc);
bool IsTrackOnDisc(const TDiscTOC& toc, uint32_t track);
bool IsDataTrack(const TDiscTOC& toc, uint32_t track);
// The track was mastered with pre-emphasis: its audio needs de-emphasis to sound right.
bool HasPreEmphasis(const TDiscTOC& toc, uint32_t track);
// The entry of a track on the disc, or the lead-out's for LastTrack + 1;
// null for any other number.
const TTrackEntry* TrackEntry(const TDiscTOC& toc, uint32_t track);
// The same tracks at the same addresses, the lead-out's included: what
// tells a disc put back from another one.
bool SameTracks(const TDiscTOC& a, const TDiscTOC& b);
// M x 4500 + S x 75 + F.
uint32_t MsfToFrames(uint8_t minute, uint8_t second, uint8_t frame);
uint32_t EntryFrames(const TTrackEntry& entry);
// Frames of the track's entry minus the 150 frames before LBA 0.
int32_t TrackStartLBA(const TDiscTOC& toc, uint32_t track);
// Next entry's frames minus this entry's; 0 when the next entry lies before it.
// An audio track followed by the disc's last track, a data track (an enhanced
// CD), ends at its session's lead-out, kDataSessionGapFrames before that track.
uint32_t TrackLengthSectors(const TDiscTOC& toc, uint32_t track);
// (n div 75) x 1000 + ((n mod 75) x 1000) div 75.
uint32_t FramesToMilliseconds(uint32_t sectors);
