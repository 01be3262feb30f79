// A rip through ASPI reads in requests as large as the drive's adapter says
// one request may move (each request costs a wait for the manager's answer),
// never larger, whatever the drive's buffer size; the samples stay exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/interfaces.h"
#include "disc_model.h"
#include "sector_pattern.h"
#include "win32/extended_read_client.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

TEST(AspiRipRequests, AsLargeAsTheAdapterMovesAndNoLarger) {
  struct Case {
    uint32_t max_transfer;
    uint32_t request_sectors;
  };
  const Case cases[] = {{65536, 27}, {16 << 20, 128}, {4 * 2352, 4}};
  for (const Case& c : cases) {
    PluginSession s;
    AspiSetup aspi;
    aspi.adapters = {AspiAdapterSetup{}};
    aspi.adapters[0].max_transfer = c.max_transfer;
    s.bench.SetAspi(aspi);
    s.drive.InsertDisc(MakeAudioDisc({1000}));
    ASSERT_TRUE(s.Start({{"InterfaceOfD:\\", std::to_string(kInterfaceAspi)},
                         {"DeviceNumberOfD:\\", "0"},
                         {"BufferSizeOfD:\\", "24"}}));
    ExtendedReadClient client(s.plugin.module);
    intptr_t handle = client.open("D:\\Track01.cda", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, 0) << c.max_transfer;
    std::vector<uint8_t> pcm;
    EXPECT_EQ(client.ReadToEnd(handle, 8192, pcm), 0u);
    client.close(handle);
    EXPECT_TRUE(pcm == ExpectedSectors(1000)) << c.max_transfer;

    std::vector<uint32_t> counts;
    for (const RequestRecord& request : s.drive.Log())
      if (request.kind == RequestKind::ReadCd && request.count > 1) counts.push_back(request.count);
    ASSERT_FALSE(counts.empty());
    for (size_t i = 0; i + 1 < counts.size(); ++i) EXPECT_EQ(counts[i], c.request_sectors) << c.max_transfer;
    EXPECT_LE(counts.back(), c.request_sectors);
  }
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
