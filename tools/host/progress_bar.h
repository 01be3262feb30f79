// The tool's progress bar on stderr, redrawn in place: how much of a track
// has been played or ripped. Drawn only on a console; in a log or a pipe it
// would be a stream of carriage returns.
#pragma once

void DrawProgress(int done_ms, int length_ms);
// Ends a drawn bar with its line break, so that the next line starts on a line of its own.
void EndProgress();
