// Hosts load plug-ins to read their records and unload them again (a plug-in
// list, a preferences page): a load and unload must leave nothing behind.
#include <gtest/gtest.h>

#include <windows.h>

#include "win32/plugin_loader.h"

namespace {

// Wine answers 0 to GetProcessHandleCount, so the open handles are counted by
// asking for the flags of every handle value a small process can have.
unsigned OpenHandleCount() {
  unsigned count = 0;
  for (uintptr_t value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// The lowest free TLS index: it moves up when a load keeps an index.
DWORD LowestFreeTlsIndex() {
  DWORD index = TlsAlloc();
  TlsFree(index);
  return index;
}

TEST(UnloadLeak, HundredLoadsAndUnloadsKeepNoHandleAndNoTlsIndex) {
  // The first load may set up things the process keeps anyway (Wine's own DLLs).
  LoadedPlugin first = LoadPlugin();
  ASSERT_NE(first.record, nullptr) << "in_Vantrel.dll did not load";
  UnloadPlugin(first);
  const unsigned handles_before = OpenHandleCount();
  const DWORD tls_before = LowestFreeTlsIndex();
  for (int i = 0; i < 100; ++i) {
    LoadedPlugin plugin = LoadPlugin();
    ASSERT_NE(plugin.record, nullptr) << "load " << i;
    UnloadPlugin(plugin);
  }
  EXPECT_EQ(OpenHandleCount(), handles_before);
  EXPECT_EQ(LowestFreeTlsIndex(), tls_before);
}

}  // namespace
