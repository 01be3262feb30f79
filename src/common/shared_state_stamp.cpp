#include "common/shared_state_stamp.h"

#include <atomic>

namespace {

// Written only on a change, so that threads reading it at once share it.
std::atomic<uint32_t> g_stamp{0};

}  // namespace

uint32_t SharedStateStamp() { return g_stamp.load(); }

void RaiseSharedStateStamp() { ++g_stamp; }
