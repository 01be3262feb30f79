// Discovery of the ASPI CD devices and the pairing of drive letters with
// them, from the plug-in's own sources against the bench's ASPI stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/win32/cdaspi.h"
#include "device/win32/discovery.h"
#include "disc_model.h"
#include "virtual_drive.h"
#include "win32/device_bench.h"

namespace {

BenchDriveOptions At(uint8_t port, uint8_t target) {
  BenchDriveOptions options;
  options.address.port = port;
  options.address.target = target;
  return options;
}

// Takes the strings by value and moves them into the record, so temporaries such as the built "P"
// names are not copied again.
AspiOtherDevice Other(uint8_t adapter, uint8_t target, uint8_t type, std::string vendor, std::string product) {
  return AspiOtherDevice{adapter, target, type, std::move(vendor), std::move(product)};
}

class Discovery : public ::testing::Test {
 protected:
  // The discovery code is linked into this program, so the bench attaches to the running
  // executable itself and not to a loaded DLL.
  void SetUp() override { ASSERT_TRUE(bench_.Attach(GetModuleHandleA(nullptr))); }
  void TearDown() override {
    UnloadAspi();
    AspiSupportInfo = LoadAspi;  // each test starts as a freshly loaded module
    AspiSendCommand = nullptr;
    // The wait limit is a global shared by all tests here; without this line the 50 ms that the
    // hung-device test sets would carry over into the tests after it.
    AspiWaitLimitMs = 30000;
  }

  unsigned Requests(uint8_t command) const {
    unsigned n = 0;
    // The first byte of a request block is its command code, so comparing that one byte tells
    // adapter inquiries from SCSI commands; each match adds 1.
    for (const BenchAspiRecord& r : bench_.AspiRequests()) n += r.srb[0] == command;
    return n;
  }

  VirtualDrive d_{DriveIdentity{"ABC", "CD-ROM XYZ", "1.0"}};
  VirtualDrive e_{DriveIdentity{"", "DVD", "1.0"}};
  DeviceBench bench_;
};

TEST_F(Discovery, ListsExactlyTheCdDevicesOfTwoAdaptersInOrder) {
  bench_.AddDrive('D', d_, At(0, 1));
  bench_.AddDrive('E', e_, At(1, 0));
  AspiSetup setup;
  // Each pair is an alignment mask and a number of targets: mask 3 asks for buffers on a four-byte
  // boundary, mask 0 accepts any address.
  setup.adapters = {AspiAdapterSetup{3, 16}, AspiAdapterSetup{0, 7}};
  setup.other_devices = {
      Other(0, 2, 0x00, "DISKCO", "HARD DISK"),        // a disk: not listed
      Other(0, 12, 0x25, "LONGVEND", ""),              // CD with qualifier bits, blank product
      Other(1, 5, 0x05, "ABCDEFGH", "0123456789ABCDEF"),  // 25 characters
      Other(1, 9, 0x05, "HIDDEN", "BEYOND 8"),         // adapter reports 7 targets: 0-7 are asked
  };
  bench_.SetAspi(setup);
  TAspiDeviceTable table{};
  EnumerateAspiDevices(table);

  EXPECT_EQ(table.AspiAdapterCount, 2);
  EXPECT_EQ(table.AspiAdapterAlignment[0], 3);
  EXPECT_EQ(table.AspiAdapterAlignment[1], 0);
  ASSERT_EQ(table.AspiDeviceCount, 4);
  // The address holds the adapter in its high byte and the target in its low byte, so adapter 1,
  // target 5 gives 0x0105. A name is vendor, one space, product, cut to 24 characters: the 25 of
  // the last device lose their final F. A blank vendor or product still leaves the space.
  struct Expected {
    uint16_t address;
    const char* name;
  } expected[] = {{0x0001, "ABC CD-ROM XYZ"},
                  {0x000C, "LONGVEND "},
                  {0x0100, " DVD"},
                  {0x0105, "ABCDEFGH 0123456789ABCDE"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table.AspiDeviceAddress[i], expected[i].address) << i;
    EXPECT_STREQ(table.AspiDeviceName[i], expected[i].name) << i;
  }

  // Every target of each adapter, logical unit 0, into a buffer on the mask;
  // the adapter inquiries go without an event.
  unsigned inquiries[2] = {};
  for (const BenchAspiRecord& r : bench_.AspiRequests()) {
    // The record keeps raw bytes. Command, adapter and flags lie at the same offsets in each kind
    // of request block, so one struct serves to read both kinds.
    SRB_ExecSCSICmd srb;
    std::memcpy(&srb, r.srb, sizeof srb);
    if (srb.SRB_Cmd == SC_HA_INQUIRY) {
      EXPECT_EQ(srb.SRB_Flags, 0);
      continue;
    }
    ASSERT_EQ(srb.CDBByte[0], 0x12);
    ASSERT_LT(srb.SRB_HaId, 2);
    // The counter doubles as the expected target, so a skipped, repeated or out-of-order target
    // fails here. The check above keeps the adapter number inside the two counters.
    EXPECT_EQ(srb.SRB_Target, inquiries[srb.SRB_HaId]++);
    EXPECT_EQ(srb.SRB_Lun, 0);
    EXPECT_EQ(srb.SRB_BufLen, 36u);
    EXPECT_EQ(srb.SRB_CDBLen, 6);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(srb.SRB_BufPointer) & table.AspiAdapterAlignment[srb.SRB_HaId], 0u);
  }
  EXPECT_EQ(inquiries[0], 16u);
  EXPECT_EQ(inquiries[1], 8u);
  EXPECT_EQ(Requests(SC_HA_INQUIRY), 2u);
}

TEST_F(Discovery, TheTableStopsAtSixteenAdaptersAndSixteenDevices) {
  AspiSetup setup;
  setup.adapters.assign(20, AspiAdapterSetup{0, 16});
  // 32 devices on the first two adapters, twice what the table holds, named P0 to P31 in the order
  // of discovery.
  for (uint8_t a = 0; a < 2; ++a)
    for (uint8_t t = 0; t < 16; ++t) setup.other_devices.push_back(Other(a, t, 5, "V", "P" + std::to_string(a * 16 + t)));
  bench_.SetAspi(setup);
  TAspiDeviceTable table{};
  EnumerateAspiDevices(table);
  EXPECT_EQ(table.AspiAdapterCount, 16);
  // The first adapter alone fills the device table, yet the adapters up to the limit of sixteen
  // are still asked and counted.
  EXPECT_EQ(Requests(SC_HA_INQUIRY), 16u);
  ASSERT_EQ(table.AspiDeviceCount, 16);
  EXPECT_EQ(table.AspiDeviceAddress[15], 0x000F);
  EXPECT_STREQ(table.AspiDeviceName[15], "V P15");
  EXPECT_EQ(Requests(SC_EXEC_SCSI_CMD), 16u) << "no device is asked for once the table is full";
}

TEST_F(Discovery, AnAdapterThatDoesNotAnswerIsSkipped) {
  bench_.AddDrive('D', d_, At(1, 3));
  AspiSetup setup;
  setup.adapters = {AspiAdapterSetup{}, AspiAdapterSetup{}};
  setup.reported_adapters = 3;  // the third one does not answer its inquiry
  bench_.SetAspi(setup);
  TAspiDeviceTable table{};
  EnumerateAspiDevices(table);
  // The silent adapter keeps its number and stays in the count; it merely gets no device
  // inquiries, so the 16 below are eight targets on each of the other two.
  EXPECT_EQ(table.AspiAdapterCount, 3);
  ASSERT_EQ(table.AspiDeviceCount, 1);
  EXPECT_EQ(table.AspiDeviceAddress[0], 0x0103);
  EXPECT_EQ(Requests(SC_HA_INQUIRY), 3u);
  EXPECT_EQ(Requests(SC_EXEC_SCSI_CMD), 16u);
}

TEST_F(Discovery, NothingIsSentWhenAspiIsNotUsable) {
  bench_.AddDrive('D', d_);
  AspiSetup setup;
  setup.support_status = 0xE8;  // no host adapters to manage
  bench_.SetAspi(setup);
  TAspiDeviceTable table{};
  // A stale count from an earlier scan must be cleared even when ASPI cannot be used.
  table.AspiDeviceCount = 5;
  EnumerateAspiDevices(table);
  EXPECT_EQ(table.AspiDeviceCount, 0);
  EXPECT_EQ(table.AspiAdapterCount, 0);
  EXPECT_TRUE(bench_.AspiRequests().empty());
}

TEST_F(Discovery, AHungDeviceEndsItsAdaptersScan) {
  bench_.AddDrive('D', d_, At(0, 0));
  bench_.AddDrive('E', e_, At(1, 0));
  AspiSetup setup;
  setup.completion = AspiCompletion::Never;
  bench_.SetAspi(setup);
  // No request ever completes, so each one costs the full limit; at the usual 30000 ms this test
  // would take a minute.
  AspiWaitLimitMs = 50;
  TAspiDeviceTable table{};
  EnumerateAspiDevices(table);
  EXPECT_EQ(table.AspiDeviceCount, 0);
  EXPECT_EQ(Requests(SC_EXEC_SCSI_CMD), 2u) << "one INQUIRY per adapter";
}

TEST_F(Discovery, TheDriveLettersOwnAddressCorrectsItsEntryOnce) {
  // E is found first, so by order alone D would get E's device.
  bench_.AddDrive('D', d_, At(0, 1));
  bench_.AddDrive('E', e_, At(0, 0));
  bench_.SetAspi({});
  TAspiDeviceTable table{};
  EnumerateAspiDevices(table);
  ASSERT_EQ(table.AspiDeviceCount, 2);
  EXPECT_EQ(table.AspiDeviceAddress[0], 0x0000);

  TAspiTarget device;
  ASSERT_TRUE(ResolveAspiAddress(table, "D:", 0, device));
  EXPECT_EQ(device.adapter, 0);
  EXPECT_EQ(device.target, 1);
  EXPECT_EQ(table.AspiDeviceAddress[0], 0x0001);
  EXPECT_TRUE(table.AspiAddressResolved[0]);
  ASSERT_EQ(bench_.Opens().size(), 1u);
  EXPECT_EQ(bench_.Opens()[0].access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(bench_.OpenHandles('D'), 0u);

  // Asked once per device number and run, whatever the drive.
  ASSERT_TRUE(ResolveAspiAddress(table, "E:", 0, device));
  // E sits at target 0, but entry 0 was already corrected to D's address, and that stored answer
  // is returned without opening E.
  EXPECT_EQ(device.target, 1);
  EXPECT_EQ(bench_.Ioctls('D', IOCTL_SCSI_GET_ADDRESS).size(), 1u);
  EXPECT_TRUE(bench_.Ioctls('E', IOCTL_SCSI_GET_ADDRESS).empty());
}

TEST_F(Discovery, AnAddressThatCannotBeAskedForLeavesTheEntryAsFound) {
  bench_.AddDrive('D', d_, At(2, 6));
  bench_.SetAspi({});
  TAspiDeviceTable table{};
  EnumerateAspiDevices(table);
  ASSERT_EQ(table.AspiDeviceCount, 1);
  EXPECT_EQ(table.AspiDeviceAddress[0], 0x0206);
  TAspiTarget device;
  ASSERT_TRUE(ResolveAspiAddress(table, "F:", 0, device));  // no drive F: the open fails
  EXPECT_EQ(device.adapter, 2);
  EXPECT_EQ(device.target, 6);
  // A failed attempt marks the entry as settled too, so it is not repeated on the next call.
  EXPECT_TRUE(table.AspiAddressResolved[0]);
  EXPECT_FALSE(ResolveAspiAddress(table, "D:", 255, device));
  // 16 is one past the last of the table's sixteen entries. Drive D exists here, so the empty
  // ioctl list below shows that a bad number is refused before the drive is asked.
  EXPECT_FALSE(ResolveAspiAddress(table, "D:", 16, device));
  EXPECT_TRUE(bench_.Ioctls().empty());
}

}  // namespace
