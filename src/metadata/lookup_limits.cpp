#include "metadata/lookup_limits.h"

bool ReplyTooLarge(size_t received_bytes) { return received_bytes > kMaxReplyBytes; }
