// Import-table interception: points a loaded module's imported functions at
// replacements, so that its calls reach the bench instead of the system. Only
// that module's own calls change; the system and every other module are left
// alone. Works for a DLL after LoadLibrary and for the running program itself.
#pragma once

#include <windows.h>

#include <vector>

struct PatchedImport {
  void** slot = nullptr;     // the import table entry
  void* original = nullptr;  // what it held before
};

// Rewrites every import of function (matched by name, from whichever DLL) in
// module to replacement and returns the entries it changed, to be restored.
// Imports by ordinal and tables without their name list are not matched.
std::vector<PatchedImport> RedirectImport(HMODULE module, const char* function, void* replacement);

// Puts the original values back, last change first.
void RestoreImports(const std::vector<PatchedImport>& patched);
