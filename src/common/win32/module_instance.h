// The plug-in's own module handle, for loading its dialog templates. The host
// fills a module field in its record too, but hosts differ in what they put there.
#pragma once

#include <windows.h>

HINSTANCE ModuleInstance();
