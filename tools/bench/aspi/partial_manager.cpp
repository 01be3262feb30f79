// A broken ASPI manager for the bench: a wnaspi32.dll with only one of its two
// entries. Built twice, once per missing entry.
#include <windows.h>

extern "C" {

#ifndef WITHOUT_SUPPORT_INFO
// ASPI usable, one adapter: a caller that trusts this alone would then call
// the missing command entry.
__declspec(dllexport) DWORD __cdecl GetASPI32SupportInfo() { return 0x0101; }
#endif

#ifndef WITHOUT_SEND_COMMAND
__declspec(dllexport) DWORD __cdecl SendASPI32Command(void*) { return 0xE3; }
#endif

}  // extern "C"
