// The drive's own table of contents, read by the tool (not through the plug-in),
// against which it checks what the user asked for (tool_mistakes.h).
#pragma once

#include "device/toc.h"

// All zeros when the drive gives no TOC (no disc), which lists no track.
TDiscTOC ReadDriveToc(char letter);
