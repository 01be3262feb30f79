// What every network name source allows a server: how long it waits, and how
// much it accepts. Plain numbers, shared by the CDDB and MusicBrainz lookups.
#pragma once

#include <cstddef>
#include <cstdint>

// Connecting, and each wait for data, give up after these.
constexpr unsigned kConnectTimeoutMs = 10000;
constexpr unsigned kReceiveTimeoutMs = 30000;
// Each source has this long from its start to the end of its answer, name
// resolution and connection included: a server that sends a byte now and
// then cannot hold the names, and the next source is asked once it is over.
constexpr unsigned kSourceDeadlineMs = 30000;

// What is left of a source's time at now, both on a millisecond clock that
// wraps (GetTickCount); 0 once the deadline has passed.
unsigned SourceTimeLeft(uint32_t source_started, uint32_t now);

// A reply longer than this ends the lookup: no real disc record comes near it, and the
// lookup must not grow its buffer without bound for a misbehaving server.
constexpr size_t kMaxReplyBytes = 1024 * 1024;

// True once a reply that is still being received has become too large to accept.
bool ReplyTooLarge(size_t received_bytes);
