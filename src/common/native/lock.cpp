#include "common/lock.h"

void TLock::Enter() { mutex_.lock(); }

void TLock::Leave() { mutex_.unlock(); }
