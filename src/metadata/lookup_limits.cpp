/*
 * Checks a reply's size and a source's remaining time against their limits.
 */
#include "metadata/lookup_limits.h"

bool ReplyTooLarge(size_t received_bytes) { return received_bytes > kMaxReplyBytes; }

unsigned SourceTimeLeft(uint32_t source_started, uint32_t now) {
  // Unsigned subtraction survives the clock's wrap: 0x10 - 0xFFFFFFF0 is 32.
  uint32_t used = now - source_started;
  return used >= kSourceDeadlineMs ? 0 : kSourceDeadlineMs - used;
}
