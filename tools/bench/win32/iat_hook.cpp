#include "win32/iat_hook.h"

#include <cstring>

namespace {

template <typename T>
T* AtRva(HMODULE module, DWORD rva) {
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

void WriteSlot(void** slot, void* value) {
  DWORD old_protection = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old_protection)) return;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old_protection, &old_protection);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof *slot);
}

}  // namespace

std::vector<PatchedImport> RedirectImport(HMODULE module, const char* function, void* replacement) {
  std::vector<PatchedImport> patched;
  if (!module) return patched;
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(module);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return patched;
  auto* nt = AtRva<IMAGE_NT_HEADERS>(module, dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0 || imports.Size == 0) return patched;
  for (auto* descriptor = AtRva<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); descriptor->Name;
       ++descriptor) {
    if (descriptor->OriginalFirstThunk == 0) continue;  // bound table without names
    auto* names = AtRva<IMAGE_THUNK_DATA>(module, descriptor->OriginalFirstThunk);
    auto* slots = AtRva<IMAGE_THUNK_DATA>(module, descriptor->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = AtRva<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      patched.push_back({slot, *slot});
      WriteSlot(slot, replacement);
    }
  }
  return patched;
}

void RestoreImports(const std::vector<PatchedImport>& patched) {
  for (auto it = patched.rbegin(); it != patched.rend(); ++it) WriteSlot(it->slot, it->original);
}
