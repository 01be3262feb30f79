// The arithmetic and the decisions of playback that need no device: how an
// attempt moves on to the next interface, how big each read is, where a seek
// lands, how much room a sector needs in the output, and what a failed read
// means for the track.
#pragma once

#include <cstdint>

#include "device/drive_ops.h"

// The interface tried after this one: ASPI -> SPTI -> Win32 -> ASPI. A value
// that names no interface is followed by ASPI, like Win32.
uint8_t NextInterface(uint8_t active_interface);

// Sectors per read for a drive's BufferSize setting. Values the dialog cannot
// set come from a hand-edited file: 0 reads one sector at a time, since a read
// of none would never move on, and no buffer is larger than a request's 32-bit
// byte count can describe.
constexpr uint32_t kMaxBufferSectors = 0xFFFFFFFFu / 2352;
uint32_t UsableBufferSize(uint32_t buffer_size);

// Sectors of the next read: what is left of the track, at most buffer_size.
// On the Win32 interface's last track (halve_near_end) the count is halved,
// rounding down, while fewer than 2 x buffer_size sectors are left, so that
// the last sectors are read in ever smaller requests.
uint32_t BlockCount(uint32_t remaining, uint32_t buffer_size, bool halve_near_end);

// Milliseconds of track time to sectors: (ms div 1000) x 75 +
// ((ms mod 1000) x 100) div 1333, unsigned 32-bit.
uint32_t MillisecondsToSectors(uint32_t ms);
// Sectors from the track's start where a seek to ms lands: never past the
// track's end, so that a later target plays nothing more and the track ends.
uint32_t SeekOffset(uint32_t ms, uint32_t track_length);

// Bytes the output must take before a sector is handed over: one sector, or
// two while a DSP may double it.
int RequiredOutputRoom(bool dsp_active);
// Bytes of output for the sample frames a DSP returned, limited to the two
// sectors the sector buffer holds; a negative count gives nothing.
uint32_t DspOutputBytes(int frames);

// What a read that did not deliver means for playback.
enum class TReadVerdict {
  PassOver,          // play the block from what the buffer holds and go on
  FatalSilent,       // stop playback without a message
  FatalWithMessage,  // show the error, then stop playback
};

// A streaming read on the Win32 interface failed with this system error.
TReadVerdict CdromStreamFailure(uint32_t error, bool is_last_track, bool ignore_read_errors);
// A read ended with sense data (SPTI), or an ASPI read ended with any status
// but success; sense_key is the low four bits of sense byte 2.
TReadVerdict SenseFailure(uint8_t sense_key, bool ignore_read_errors);

// The trial read of the play setup ended with sense data of this key: true
// when it still counts as successful (errors are ignored and the drive is
// neither not ready nor refusing the command).
bool TrialReadSenseIgnored(uint8_t sense_key, bool ignore_read_errors);

// What a streaming read that failed after its retries means, by what the
// drive's table says about its failures: system errors judged by their code
// (CdromStreamFailure) or always fatal; sense data and ASPI statuses by the
// sense key (SenseFailure); a request that never completed is fatal.
TReadVerdict StreamReadVerdict(const TDriveOps& ops, const TDriveOutcome& outcome, bool is_last_track,
                               bool ignore_read_errors);
// Whether the trial read of the play setup lets the setup go on.
bool TrialReadPassed(const TDriveOps& ops, const TDriveOutcome& outcome, bool ignore_read_errors);
