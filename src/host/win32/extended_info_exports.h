// The extended file info exports (extended_info_exports.cpp) keep the edits a
// host set until it writes them.
#pragma once

// Drops edits set and never written; Quit calls it.
void ForgetExtendedInfoEdits();
