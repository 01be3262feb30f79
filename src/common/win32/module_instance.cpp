#include "common/win32/module_instance.h"

// The linker places this symbol at the start of whichever image the code is linked into.
extern "C" IMAGE_DOS_HEADER __ImageBase;

HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }
