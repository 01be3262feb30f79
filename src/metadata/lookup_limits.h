// What every network name source allows a server: how long it waits, and how
// much it accepts. Plain numbers, shared by the CDDB and MusicBrainz lookups.
#pragma once

#include <cstddef>

// Connecting, and each wait for data, give up after these.
constexpr unsigned kConnectTimeoutMs = 10000;
constexpr unsigned kReceiveTimeoutMs = 30000;

// A reply longer than this ends the lookup: no real disc record comes near it, and the
// lookup must not grow its buffer without bound for a misbehaving server.
constexpr size_t kMaxReplyBytes = 1024 * 1024;

// True once a reply that is still being received has become too large to accept.
bool ReplyTooLarge(size_t received_bytes);
