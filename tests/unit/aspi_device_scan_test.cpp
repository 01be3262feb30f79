// Device names, target counts and the device table filled from INQUIRY data,
// and buffers placed on an adapter's alignment mask.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/aligned_buffer.h"
#include "device/aspi_device_scan.h"

namespace {

// INQUIRY data with blank-padded vendor and product fields.
struct Inquiry {
  uint8_t bytes[36];
  Inquiry(const std::string& vendor, const std::string& product, uint8_t type = 0x05) {
    std::memset(bytes, 0, sizeof bytes);
    bytes[0] = type;
    std::memset(bytes + 8, ' ', 24);
    std::memcpy(bytes + 8, vendor.data(), std::min<size_t>(vendor.size(), 8));
    std::memcpy(bytes + 16, product.data(), std::min<size_t>(product.size(), 16));
  }
};

std::string NameOf(const Inquiry& inquiry) {
  char name[kAspiDeviceNameSize];
  std::memset(name, 'x', sizeof name);
  MakeAspiDeviceName(inquiry.bytes, name);
  EXPECT_EQ(name[kAspiDeviceNameSize - 1], '\0');
  return name;
}

TEST(AspiDeviceName, VendorBlankProductWithoutTrailingBlanks) {
  struct Case {
    const char* vendor;
    const char* product;
    const char* name;
  } cases[] = {
      {"ABC", "CD-ROM XYZ", "ABC CD-ROM XYZ"},
      {"PLEXTOR8", "CD-R PX-W4012A", "PLEXTOR8 CD-R PX-W4012A"},  // a vendor filling all 8 bytes
      {"TEAC", "", "TEAC "},                                      // blank product: the separator stays
      {"", "DVD-ROM", " DVD-ROM"},                                // blank vendor: the name starts with it
      {"A B", "C  D", "A B C  D"},                                // inner blanks stay
      {"ABCDEFGH", "0123456789ABCDEF", "ABCDEFGH 0123456789ABCDE"},  // 25 characters cut to 24
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(Inquiry(c.vendor, c.product)), c.name) << c.vendor << "/" << c.product;
}

TEST(AspiDeviceName, TrailingBlanksOnlyAreCut) {
  Inquiry inquiry("ABC", "CD-ROM XYZ");
  EXPECT_EQ(NameOf(inquiry).size(), 14u);
  inquiry.bytes[8 + 3] = '\t';  // not a blank
  EXPECT_EQ(NameOf(inquiry), std::string("ABC\t CD-ROM XYZ"));
}

TEST(AspiTargets, EightOrSixteenAsReportedElseEight) {
  struct Case {
    uint8_t reported, scanned;
  } cases[] = {{8, 8}, {16, 16}, {7, 8}, {32, 8}, {0, 8}, {15, 8}, {255, 8}};
  for (const Case& c : cases) EXPECT_EQ(AspiTargetsToScan(c.reported), c.scanned) << int(c.reported);
}

TEST(AspiDeviceType, PeripheralTypeFiveInTheLowBits) {
  EXPECT_TRUE(IsCdDeviceType(0x05));
  EXPECT_TRUE(IsCdDeviceType(0x25));  // qualifier bits set
  EXPECT_TRUE(IsCdDeviceType(0x65));
  EXPECT_FALSE(IsCdDeviceType(0x00));  // disk
  EXPECT_FALSE(IsCdDeviceType(0x07));
  EXPECT_FALSE(IsCdDeviceType(0x1F));
}

TEST(AspiDeviceTable, EntriesInOrderUntilFull) {
  TAspiDeviceTable table{};
  for (unsigned i = 0; i < kMaxAspiDevices; ++i)
    ASSERT_TRUE(AddAspiDevice(table, static_cast<uint8_t>(i / 8), static_cast<uint8_t>(i % 8),
                              Inquiry("V" + std::to_string(i), "P").bytes));
  EXPECT_EQ(table.AspiDeviceCount, kMaxAspiDevices);
  EXPECT_EQ(table.AspiDeviceAddress[0], 0x0000);
  EXPECT_EQ(table.AspiDeviceAddress[9], 0x0101);
  EXPECT_STREQ(table.AspiDeviceName[15], "V15 P");
  TAspiDeviceTable before = table;
  EXPECT_FALSE(AddAspiDevice(table, 3, 3, Inquiry("X", "Y").bytes));
  EXPECT_EQ(std::memcmp(&before, &table, sizeof table), 0);
}

TEST(AspiDeviceTable, MaskOfAnAdapterBeyondTheTableIsZero) {
  TAspiDeviceTable table{};
  table.AspiAdapterAlignment[15] = 7;
  EXPECT_EQ(AspiAdapterMask(table, 15), 7);
  EXPECT_EQ(AspiAdapterMask(table, 16), 0);
  EXPECT_EQ(AspiAdapterMask(table, 255), 0);
}

TEST(AspiRipSectors, AsManyAsOneRequestOfTheAdapterMoves) {
  struct Case {
    uint32_t buffer_sectors, max_transfer, sector_bytes, sectors;
  };
  const Case cases[] = {
      {24, 0, 2352, 24},          // the adapter did not say: the drive's buffer size
      {24, 65536, 2352, 27},      // 64 KiB: 27 whole sectors
      {64, 65536, 2352, 27},      // never more than the adapter moves
      {24, 65536, 2646, 24},      // with C2 pointers after each sector
      {24, 16 << 20, 2352, 128},  // 16 MiB: the rip's ceiling
      {24, 2351, 2352, 1},        // less than a sector: one at a time
  };
  for (const Case& c : cases)
    EXPECT_EQ(AspiRipSectors(c.buffer_sectors, c.max_transfer, c.sector_bytes), c.sectors)
        << c.buffer_sectors << " " << c.max_transfer << " " << c.sector_bytes;
  TAspiDeviceTable table{};
  table.AspiAdapterMaxTransfer[15] = 65536;
  EXPECT_EQ(AspiAdapterMaxTransfer(table, 15), 65536u);
  EXPECT_EQ(AspiAdapterMaxTransfer(table, 16), 0u) << "beyond the table";
}

TEST(AlignedBuffer, FirstAddressOnTheMask) {
  struct Case {
    uintptr_t start;
    uint16_t mask;
    uintptr_t aligned;
  } cases[] = {
      {0x1001, 0, 0x1001}, {0x1000, 3, 0x1000}, {0x1001, 3, 0x1004}, {0x1003, 3, 0x1004},
      {0x1001, 0xFF, 0x1100}, {0x1003, 5, 0x1008},  // a mask that is no power of two less one
  };
  for (const Case& c : cases) EXPECT_EQ(FirstAlignedAddress(c.start, c.mask), c.aligned) << std::hex << c.start;
}

TEST(AlignedBuffer, UsesTheAllocationAsMaskAllowsAndFitsInIt) {
  for (uint16_t mask : {0, 1, 3, 7, 0x1F, 0xFFF}) {
    TAlignedBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(2352, mask));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) & mask, 0u) << mask;
    EXPECT_EQ(buffer.Size(), 2352u);
    std::memset(buffer.Data(), 0xA5, buffer.Size());  // ASan: all of it lies in the allocation
  }
}

}  // namespace
