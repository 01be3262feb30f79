// The one retry rule of sector reads, used by every drive table, the play
// setup's trial read and the reader: a read is attempted at most ReadRetries
// times (the drive's setting; below 1 counts as 1) and repeated only after a
// failure that the drive's table says is worth another try, while the caller
// still wants the data. Below it, for every request: a drive's unit
// attention is answered by sending the request again, and a drive that
// stopped answering is not asked again.
#pragma once

#include <chrono>
#include <cstdint>

#include "device/drive_outcome.h"

// A drive answers the first command after a disc change, an insertion or a
// reset with UNIT ATTENTION (sense key 6); the class driver's own requests
// report it as "media changed". It says nothing about the command, so the
// command is sent again, at most kUnitAttentionResends times, before its
// outcome is judged; these sends are not attempts of the retry rule.
constexpr uint32_t kErrorMediaChanged = 1110;  // ERROR_MEDIA_CHANGED
constexpr unsigned kUnitAttentionResends = 3;

inline bool IsUnitAttention(const TDriveOutcome& outcome) {
  return (outcome.result == TDriveResult::Sense && outcome.sense_key == kSenseUnitAttention) ||
         (outcome.result == TDriveResult::SystemError && outcome.system_error == kErrorMediaChanged);
}

// met(outcome) hears of every unit attention before the command is sent
// again: the drive reports a disc change once, to whichever request meets it.
template <typename Send, typename Met>
TDriveOutcome SendPastUnitAttention(Send send, Met met) {
  TDriveOutcome outcome = send();
  for (unsigned resent = 0; resent < kUnitAttentionResends && IsUnitAttention(outcome); ++resent) {
    met(outcome);
    outcome = send();
  }
  return outcome;
}

template <typename Send>
TDriveOutcome SendPastUnitAttention(Send send) {
  return SendPastUnitAttention(send, [](const TDriveOutcome&) {});
}

// A request that never completed (ASPI gave up on it) or ran out its time-out
// (pass-through): the drive has stopped answering, and asking again would
// only wait again.
constexpr uint32_t kErrorTimedOut = 121;  // ERROR_SEM_TIMEOUT

inline bool DriveStoppedAnswering(const TDriveOutcome& outcome) {
  return outcome.result == TDriveResult::Abandoned ||
         (outcome.result == TDriveResult::SystemError && outcome.system_error == kErrorTimedOut);
}

inline unsigned ReadAttempts(int read_retries) {
  return read_retries < 1 ? 1u : static_cast<unsigned>(read_retries);
}

// Which failed attempts are repeated.
enum class TRetryOn : uint8_t {
  AnyFailure,  // any error (pass-through and class-driver reads)
  SenseData,   // only CHECK CONDITION with sense (ASPI's SS_ERR); other statuses end the read
};

inline bool WorthAnotherAttempt(TRetryOn retry_on, const TDriveOutcome& outcome) {
  if (outcome.Ok() || outcome.refused || DriveStoppedAnswering(outcome)) return false;
  return retry_on == TRetryOn::AnyFailure || outcome.result == TDriveResult::Sense;
}

// Runs attempt() until it succeeds, fails in a way not worth repeating, the
// attempts are used up, or keep_going() says the caller no longer wants the
// data (the reader asks between attempts so that Stop is not kept waiting).
// The last attempt's outcome is the read's. An attempt sends its request
// past unit attention itself (drive_ops.h does, for every request).
template <typename Attempt, typename KeepGoing>
TDriveOutcome ReadWithRetries(TRetryOn retry_on, int read_retries, Attempt attempt, KeepGoing keep_going) {
  unsigned attempts = ReadAttempts(read_retries);
  TDriveOutcome outcome;
  for (unsigned tried = 1; tried <= attempts; ++tried) {
    outcome = attempt();
    if (!WorthAnotherAttempt(retry_on, outcome) || !keep_going()) break;
  }
  return outcome;
}

template <typename Attempt>
TDriveOutcome ReadWithRetries(TRetryOn retry_on, int read_retries, Attempt attempt) {
  return ReadWithRetries(retry_on, read_retries, attempt, [] { return true; });
}

// Retries on the host's thread must never hold the player for long, whatever
// the settings say: no attempt starts once this long has passed since the
// first one began.
constexpr uint32_t kHostRetryTimeLimitMs = 3000;

// keep_going for reads on the host's thread: true until kHostRetryTimeLimitMs
// have passed since it was made (just before the first attempt).
class THostRetryTime {
 public:
  bool operator()() const {
    return std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(kHostRetryTimeLimitMs);
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
