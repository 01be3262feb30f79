// Hosts load plug-ins to read their records and unload them again (a plug-in
// list, a preferences page): a load and unload must leave nothing behind,
// whichever thread drops the last reference. bench/unload_bench.cpp counts
// the same over thousands of cycles and measures the memory too.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "disc_model.h"
#include "win32/cddb_test_server.h"
#include "win32/plugin_loader.h"
#include "win32/plugin_session.h"
#include "win32/process_resources.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr DWORD kWaitMs = 10000;

TEST(UnloadLeak, HundredLoadsAndUnloadsKeepNoHandleAndNoTlsIndex) {
  // The first load may set up things the process keeps anyway (Wine's own DLLs).
  LoadedPlugin first = LoadPlugin();
  ASSERT_NE(first.record, nullptr) << "in_Vantrel.dll did not load";
  UnloadPlugin(first);
  const unsigned handles_before = OpenHandleCount();
  const unsigned free_tls_before = FreeTlsIndexes();
  for (int i = 0; i < 100; ++i) {
    LoadedPlugin plugin = LoadPlugin();
    ASSERT_NE(plugin.record, nullptr) << "load " << i;
    UnloadPlugin(plugin);
  }
  EXPECT_EQ(OpenHandleCount(), handles_before);
  EXPECT_EQ(FreeTlsIndexes(), free_tls_before);
}

int CddbConnections(const CddbTestServer& server) {
  std::string stats = server.Control("stats");
  size_t at = stats.find(" cddbp=");
  return at == std::string::npos ? -1 : std::atoi(stats.c_str() + at + 7);
}

// The host unloads at once after Quit while the lookup still waits on the
// server, with the ASPI manager loaded: the lookup thread drops the last
// reference and the module goes on that thread, not on the one that loaded
// it and called Init.
TEST(UnloadLeak, UnloadsOnTheLookupThreadKeepNoHandleAndNoTlsIndex) {
  CddbTestServer server;
  ASSERT_TRUE(server.Start("--fault hang")) << "the CDDB test server did not start";
  const SettingsList settings = {{"UseCDDB", "1"},
                                 {"UseLocalCDDB", "0"},
                                 {"CDDBAddress", "127.0.0.1:" + std::to_string(server.Port("cddbp"))}};
  unsigned handles_before = 0;
  unsigned free_tls_before = 0;
  for (int cycle = 0; cycle <= 20; ++cycle) {
    if (cycle == 1) {  // after a first cycle, as above
      handles_before = OpenHandleCount();
      free_tls_before = FreeTlsIndexes();
    }
    server.Control("clear");
    PluginSession session;
    session.drive.InsertDisc(MakeAudioDisc({1500, 1875}, 0xC7C10002));
    ASSERT_TRUE(session.Start(settings)) << "cycle " << cycle;
    session.Title("D:\\Track01.cda");
    for (DWORD waited = 0; CddbConnections(server) < 1 && waited < kWaitMs; waited += 5) Sleep(5);
    ASSERT_EQ(CddbConnections(server), 1) << "cycle " << cycle << ": the lookup is waiting on the server";
    session.Unload();
    ASSERT_TRUE(PluginSession::WaitForModuleGone(kWaitMs)) << "cycle " << cycle;
  }
  EXPECT_EQ(OpenHandleCount(), handles_before);
  EXPECT_EQ(FreeTlsIndexes(), free_tls_before);
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
