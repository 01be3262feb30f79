// The tool's progress bar on stderr, redrawn in place: how much of a track
// has been played or ripped.
#pragma once

void DrawProgress(int done_ms, int length_ms);
