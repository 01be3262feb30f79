// The pass-through and CD-ROM class driver transports, linked from the
// plug-in's own sources and attached to a virtual drive through the bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "device/command_blocks.h"
#include "device/drive_ops.h"
#include "device/win32/drives.h"
#include "device/win32/spti_requests.h"
#include "disc_model.h"
#include "sector_pattern.h"
#include "table_read.h"
#include "virtual_drive.h"
#include "win32/device_bench.h"

namespace {

// Both access rights, because the pass-through request needs write access as well as read: on a
// handle opened with GENERIC_READ alone, SptiReadTOC fails with ERROR_ACCESS_DENIED.
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// Owns one device handle and closes it when the test's scope ends, which includes the early return
// of a failed ASSERT. Don't copy it: both copies would close the same handle.
class DriveHandle {
 public:
  explicit DriveHandle(HANDLE handle) : handle_(handle) {}
  ~DriveHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// GoogleTest builds a new fixture for each test, so request counts, faults and the recorded ioctls
// start afresh. No test has to undo what it did to the drive.
class Transports : public ::testing::Test {
 protected:
  void SetUp() override {
    // None of the three lengths is a multiple of the 27-sector block used below, so each track
    // ends in a short block: 300 leaves 3 sectors, 1201 leaves 13 and 75 leaves 21.
    disc_ = MakeAudioDisc({300, 1201, 75});
    // Requests one by one, below the resend after unit attention: a quiet drive.
    drive_.SetRaisesUnitAttention(false);
    drive_.InsertDisc(disc_);
    bench_.AddDrive('D', drive_);
    // The transports are linked into this program, so the module to attach to is the executable
    // itself. If this assertion fails, GoogleTest skips the test body, and no request goes out
    // unattached.
    ASSERT_TRUE(bench_.Attach(GetModuleHandleA(nullptr)));
  }

  // The TOC the disc model should yield. It starts zeroed, like the structures the tests read
  // into, because they are compared with memcmp over their full size, entries beyond the last
  // track included.
  TDiscTOC ExpectedToc() const {
    TDiscTOC toc{};
    BuildTocResponse(disc_, true, 1, toc);
    return toc;
  }

  DiscModel disc_;
  VirtualDrive drive_;
  DeviceBench bench_;  // after drive_: it goes first
};

// Reads every sector of every track in blocks of up to 27 sectors.
template <typename ReadBlock>
void ReadWholeDisc(const DiscModel& disc, ReadBlock read_block) {
  // Track numbers count from 1 while disc.tracks is indexed from 0, hence t - 1 for the start and
  // plain t for TrackLength.
  for (unsigned t = 1; t <= disc.TrackCount(); ++t) {
    uint32_t start = disc.tracks[t - 1].start_lba;
    uint32_t length = disc.TrackLength(t);
    std::vector<uint8_t> pcm(length * kSectorBytes);
    for (uint32_t done = 0; done < length;) {
      uint32_t count = std::min<uint32_t>(27, length - done);
      // A failed ASSERT leaves this function but not the test that called it, so the caller's
      // later checks, such as the request counts, still run and may fail as a consequence.
      ASSERT_TRUE(read_block(start + done, count, pcm.data() + done * kSectorBytes)) << "track " << t;
      done += count;
    }
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), start), "") << "track " << t;
  }
}

// Reads from drive D by address, not by handle. The size of the buffer is passed on as its
// capacity, separately from count, so a caller can offer more room than the sectors it asks for.
TDriveOutcome ReadThroughTable(const TDriveOps& ops, TReadUse use, uint8_t style, uint32_t lba, uint32_t count,
                               std::vector<uint8_t>& buffer, int read_retries) {
  TDriveAddress address;
  address.drive = "D:";
  return ReadThroughTable(
      ops, address, SectorRead(lba, count, buffer.data(), static_cast<uint32_t>(buffer.size()), style, use),
      read_retries);
}

TEST_F(Transports, SptiReadsTheTocAndEverySectorInBothCommandStyles) {
  DriveHandle device(OpenCDDevice("D:", kReadWrite));
  ASSERT_NE(device.get(), INVALID_HANDLE_VALUE);
  TDiscTOC toc{};
  ASSERT_TRUE(SptiReadTOC(device.get(), toc));
  TDiscTOC expected = ExpectedToc();
  EXPECT_EQ(std::memcmp(&toc, &expected, sizeof toc), 0);
  for (uint8_t style : {kCommandStyleReadCD, kCommandStyleReadCDDA}) {
    ReadWholeDisc(disc_, [&](uint32_t lba, uint32_t count, uint8_t* out) {
      TSPTIRequest request;
      // One request per block, with no retry, so a single failed command ends the read and the
      // command counts match the number of blocks.
      return SptiReadOnce(device.get(), TSptiReadKind::Spti, style, lba, count, out, count * kSectorBytes,
                             request) == TSptiOutcome::Success;
    });
  }
  // Both styles read the same blocks, 12 + 45 + 3 = 60 for the three tracks. If one style were
  // sent as the other, the counts would be 120 and 0.
  EXPECT_EQ(drive_.Counts().read_cd, drive_.Counts().read_cdda);
}

TEST_F(Transports, Win32InterfaceReadsTheTocAndEverySectorByIoctlAndStreaming) {
  DriveHandle device(OpenCDDevice("D:", kReadWrite));
  ASSERT_NE(device.get(), INVALID_HANDLE_VALUE);
  TDiscTOC toc{};
  ASSERT_TRUE(CdromReadTOC(device.get(), toc));
  TDiscTOC expected = ExpectedToc();
  EXPECT_EQ(std::memcmp(&toc, &expected, sizeof toc), 0);
  EXPECT_EQ(TocLastTrack(toc), 3u);
  // The last track has no successor to measure against, so its length comes from the lead-out's
  // start. This checks that the lead-out entry arrived too.
  EXPECT_EQ(TrackLengthSectors(toc, 3), 75u);
  ReadWholeDisc(disc_, [&](uint32_t lba, uint32_t count, uint8_t* out) {
    return CdromRawRead(device.get(), lba, count, out);
  });
  // The streaming read always moves a whole buffer's worth of transfer
  // length, even when it asks for fewer sectors.
  std::vector<uint8_t> buffer(27 * kSectorBytes);
  ReadWholeDisc(disc_, [&](uint32_t lba, uint32_t count, uint8_t* out) {
    TSPTIRequest request;
    if (SptiReadOnce(device.get(), TSptiReadKind::CdromStream, kCommandStyleReadCDDA, lba, count,
                        buffer.data(), static_cast<uint32_t>(buffer.size()), request) != TSptiOutcome::Success)
      return false;
    // Only the sectors asked for go to the caller. Copying the whole 27-sector buffer would run
    // past the end of the track's memory at its last block, where track 1 has room for just 3
    // sectors more.
    std::memcpy(out, buffer.data(), count * kSectorBytes);
    return true;
  });
  RequestCounts counts = drive_.Counts();
  EXPECT_EQ(counts.toc_ioctl, 1u);
  EXPECT_EQ(counts.raw_read_ioctl, counts.read_cd) << "streaming reads are READ CD whatever the style";
  EXPECT_EQ(counts.read_cdda, 0u);
}

// Sends four requests of different kinds, then compares what the bench recorded with a table in
// the same order. A request added or moved here needs the same change in the table.
TEST_F(Transports, EachRequestBlockIsFilledAsTheDriverExpectsIt) {
  DriveHandle device(OpenCDDevice("D:", kReadWrite));
  TDiscTOC toc{};
  std::vector<uint8_t> buffer(10 * kSectorBytes);
  TSPTIRequest request;
  ASSERT_TRUE(SptiReadTOC(device.get(), toc));
  SptiSetSpeed(device.get(), 720);
  // Four sectors into a buffer of ten: the differing numbers show which one each field is filled
  // from. The transfer length must follow the buffer, the count in the command block must follow
  // the request.
  ASSERT_EQ(SptiReadOnce(device.get(), TSptiReadKind::Spti, kCommandStyleReadCDDA, 100, 4, buffer.data(),
                            static_cast<uint32_t>(buffer.size()), request),
            TSptiOutcome::Success);
  ASSERT_EQ(SptiReadOnce(device.get(), TSptiReadKind::CdromStream, kCommandStyleReadCDDA, 100, 4,
                            buffer.data(), static_cast<uint32_t>(buffer.size()), request),
            TSptiOutcome::Success);
  std::vector<RecordedIoctl> sent = bench_.Ioctls('D', IOCTL_SCSI_PASS_THROUGH_DIRECT);
  // Fatal on purpose: the loop below indexes the four-row table by the position in this list.
  ASSERT_EQ(sent.size(), 4u);
  // The buffer pointers are those of this test's own variables, so a match shows that data goes
  // straight to the caller's memory and through no copy. The TOC's 804 bytes are a 4-byte header
  // and 100 entries of 8 bytes.
  struct Expected {
    const char* request;
    UCHAR opcode, cdb_length, sense_length;
    ULONG transfer_length;
    void* buffer;
  } expected[] = {
      // Sense data even where no data comes back: it tells unit attention.
      {"read TOC", 0x43, 10, 14, 804, &toc},
      {"set speed", 0xBB, 12, 14, 0, nullptr},
      {"SPTI read", 0xD8, 12, 14, 10 * kSectorBytes, buffer.data()},
      {"Win32 streaming read", 0xBE, 12, 24, 10 * kSectorBytes, buffer.data()},
  };
  for (size_t i = 0; i < sent.size(); ++i) {
    const SCSI_PASS_THROUGH_DIRECT& spt = sent[i].spt;
    const Expected& e = expected[i];
    SCOPED_TRACE(e.request);
    EXPECT_EQ(sent[i].in_size, 80u);
    EXPECT_EQ(sent[i].out_size, 80u);
    // 44 bytes is the size of this structure with 32-bit pointers. The sense area begins at 48,
    // and 80 - 48 leaves it 32 bytes, room for the 14 or 24 requested.
    EXPECT_EQ(spt.Length, 44);
    EXPECT_EQ(spt.PathId, 0);
    EXPECT_EQ(spt.TargetId, 0);
    EXPECT_EQ(spt.Lun, 0);
    EXPECT_EQ(spt.Cdb[0], e.opcode);
    EXPECT_EQ(spt.CdbLength, e.cdb_length);
    EXPECT_EQ(spt.SenseInfoLength, e.sense_length);
    // This holds for the speed command too, which moves no data: there the zero length and null
    // buffer say so, not the direction.
    EXPECT_EQ(spt.DataIn, SCSI_IOCTL_DATA_IN);
    EXPECT_EQ(spt.DataTransferLength, e.transfer_length);
    EXPECT_EQ(spt.DataBuffer, e.buffer);
    EXPECT_EQ(spt.TimeOutValue, 5u);
    EXPECT_EQ(spt.SenseInfoOffset, 48u);
  }
  // The speed is stored high byte first: 720 is 0x02D0, so 0x02 goes in byte 2 and 0xD0 in byte 3.
  EXPECT_EQ(sent[1].spt.Cdb[2], 0x02);  // 720 kB/s
  EXPECT_EQ(sent[1].spt.Cdb[3], 0xD0);
  EXPECT_EQ(drive_.LastReadSpeed(), 720);
  // The count is also high byte first, so its low byte is the last: byte 9 of a field in bytes 6
  // to 9, but byte 8 of one in bytes 6 to 8.
  EXPECT_EQ(sent[2].spt.Cdb[9], 4);  // READ CD-DA counts in 32 bits
  EXPECT_EQ(sent[3].spt.Cdb[8], 4);  // READ CD in 24 bits
}

TEST_F(Transports, ReadsAreRetriedByTheOutcomeRules) {
  struct Case {
    const char* name;
    // A repeating fault hits each matching request until it is cleared. Without Repeating it is
    // used up by the first one, so that case fails once and succeeds on the second attempt.
    Fault fault;
    // The table decides how a refusal is reported. kSptiDrive hands back the sense data;
    // kCdromDrive turns it into a system error: key 3 with 0x11 becomes ERROR_IO_DEVICE, key 2
    // with 0x3A becomes ERROR_NOT_READY.
    const TDriveOps* table;
    // The total number of attempts, not the extra ones after the first: 5 gives five commands, 1
    // gives one, and -3 is raised to one.
    int read_retries;
    uint32_t attempts;
    TDriveResult result;
    DWORD system_error;  // checked after a system error
  } cases[] = {
      {"sense data every time", Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05).Repeating(), &kSptiDrive, 5, 5,
       TDriveResult::Sense, 0},
      {"sense data, one attempt", Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05).Repeating(), &kSptiDrive, 1, 1,
       TDriveResult::Sense, 0},
      {"retries below 1 count as 1", Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05).Repeating(), &kSptiDrive, -3,
       1, TDriveResult::Sense, 0},
      {"transport failure every time", Fault::Transport(RequestKind::ReadCd, ERROR_CRC).Repeating(), &kSptiDrive,
       4, 4, TDriveResult::SystemError, ERROR_CRC},
      {"one failure, then good", Fault::Sense(RequestKind::ReadCd, 2, 0x04, 0x01), &kSptiDrive, 5, 2,
       TDriveResult::Done, 0},
      {"streaming: transport failure", Fault::Transport(RequestKind::ReadCd, ERROR_CRC).Repeating(), &kCdromDrive,
       3, 3, TDriveResult::SystemError, ERROR_CRC},
      {"streaming: sense data fails too", Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x00).Repeating(),
       &kCdromDrive, 3, 3, TDriveResult::SystemError, ERROR_IO_DEVICE},
      {"streaming: not ready", Fault::Sense(RequestKind::ReadCd, 2, 0x3A, 0x00).Repeating(), &kCdromDrive, 2, 2,
       TDriveResult::SystemError, ERROR_NOT_READY},
  };
  std::vector<uint8_t> buffer(8 * kSectorBytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one drive. A repeating fault of the previous case would still be pending,
    // and its commands would still be counted, so both are cleared before the new fault goes in.
    drive_.ClearFaults();
    drive_.ResetCounts();
    drive_.AddFault(c.fault);
    // TReadUse::Stream makes kCdromDrive send READ CD as well, so the same fault kind and counter
    // serve both tables. With TReadUse::Trial it would use the raw read ioctl.
    TDriveOutcome outcome =
        ReadThroughTable(*c.table, TReadUse::Stream, kCommandStyleReadCD, 10, 8, buffer, c.read_retries);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(drive_.Counts().read_cd, c.attempts);
    if (outcome.result == TDriveResult::SystemError) {
      EXPECT_EQ(outcome.system_error, c.system_error);
    }
    // The expected values are fixed because the cases that end in Sense all inject 3/0x11/0x05. A
    // case with other sense data would need fields of its own.
    if (outcome.result == TDriveResult::Sense) {
      EXPECT_EQ(outcome.sense_key, 3);
      EXPECT_EQ(outcome.asc, 0x11);
      EXPECT_EQ(outcome.ascq, 0x05);
    }
    if (outcome.Ok()) {
      EXPECT_EQ(CheckSectorStream(buffer.data(), buffer.size(), 10), "");
    }
  }
}

TEST_F(Transports, BothHandleTablesTellTheDrivesIdentity) {
  for (const TDriveOps* table : {&kSptiDrive, &kCdromDrive}) {
    SCOPED_TRACE(table->name);
    TDriveAddress address;
    address.drive = "D:";
    TOpenDrive drive;
    ASSERT_TRUE(OpenDrive(*table, address, drive).Ok());
    // Fresh for each table, so the answers of the first can't satisfy the checks of the second.
    TDriveIdentity identity;
    EXPECT_TRUE(InquireDrive(drive, identity).Ok());
    EXPECT_EQ(identity.vendor, drive_.Identity().vendor);
    EXPECT_EQ(identity.product, drive_.Identity().product);
    EXPECT_EQ(identity.revision, drive_.Identity().revision);
    CloseDrive(drive);
  }
}

// The driver writes status and lengths back into the block it was given. A retry that reused the
// block as it came back could send other lengths than the first attempt did.
TEST_F(Transports, ARetriedReadSendsTheSameBlockEachTime) {
  drive_.AddFault(Fault::Sense(RequestKind::ReadCdda, 3, 0x11, 0x05).Repeating());
  std::vector<uint8_t> buffer(4 * kSectorBytes);
  // The outcome is ignored: with the repeating fault, all three attempts fail, and only the blocks
  // they sent matter.
  ReadThroughTable(kSptiDrive, TReadUse::Stream, kCommandStyleReadCDDA, 200, 4, buffer, 3);
  std::vector<RecordedIoctl> sent = bench_.Ioctls('D', IOCTL_SCSI_PASS_THROUGH_DIRECT);
  ASSERT_EQ(sent.size(), 3u);
  for (const RecordedIoctl& r : sent) EXPECT_EQ(std::memcmp(&r.spt, &sent[0].spt, sizeof r.spt), 0);
}

TEST_F(Transports, TheTocReadAsksForNoSenseAndFailsWithoutADisc) {
  drive_.EjectDisc();
  DriveHandle device(OpenCDDevice("D:", kReadWrite));
  // The block as the TOC read sends it: the driver returns no sense data.
  TSPTIRequest request{};
  request.Spt.Length = sizeof request.Spt;
  request.Spt.DataIn = SCSI_IOCTL_DATA_IN;
  request.Spt.TimeOutValue = 5;
  request.Spt.SenseInfoOffset = offsetof(TSPTIRequest, SenseBuf);
  TDiscTOC toc{};
  request.Spt.DataBuffer = &toc;
  request.Spt.DataTransferLength = sizeof toc;
  request.Spt.CdbLength = BuildReadTOC(request.Spt.Cdb, true, kTocAllocationLength);
  // True means only that the request reached the drive and came back. The refusal itself shows in
  // ScsiStatus, so a caller has to check both.
  ASSERT_TRUE(SptiExecute(device.get(), request));
  EXPECT_EQ(request.Spt.ScsiStatus, kScsiCheckCondition);
  const UCHAR zero[kSptiSenseSize] = {};
  EXPECT_EQ(std::memcmp(request.SenseBuf, zero, sizeof zero), 0);
  // A TOC the drive did not deliver is no TOC, on either interface.
  EXPECT_FALSE(SptiReadTOC(device.get(), toc));
  // Read at once after the call it belongs to, since the next call may overwrite the thread's last
  // error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
  EXPECT_FALSE(CdromReadTOC(device.get(), toc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
}

TEST_F(Transports, RawReadAddressesSectorsIn2048ByteUnits) {
  DriveHandle device(OpenCDDevice("D:", kReadWrite));
  std::vector<uint8_t> buffer(2 * kSectorBytes);
  ASSERT_TRUE(CdromRawRead(device.get(), 1000, 2, buffer.data()));
  EXPECT_EQ(CheckSectorStream(buffer.data(), buffer.size(), 1000), "");
  std::vector<RecordedIoctl> sent = bench_.Ioctls('D', IOCTL_CDROM_RAW_READ);
  ASSERT_EQ(sent.size(), 1u);
  // The offset counts 2048 bytes per sector, although each sector delivered is a full kSectorBytes
  // long: sector 1000 is at 2,048,000, while the output size below is two raw sectors.
  EXPECT_EQ(sent[0].raw.DiskOffset.LowPart, 1000u * 2048u);
  EXPECT_EQ(sent[0].raw.DiskOffset.HighPart, 0);
  EXPECT_EQ(sent[0].raw.SectorCount, 2u);
  EXPECT_EQ(sent[0].raw.TrackMode, CDDA);
  // RAW_READ_INFO: an 8-byte offset, a 4-byte sector count and a 4-byte track mode.
  EXPECT_EQ(sent[0].in_size, 16u);
  EXPECT_EQ(sent[0].out_size, 2 * kSectorBytes);
}

TEST_F(Transports, RawReadIsRetriedWhileItFails) {
  drive_.AddFault(Fault::Transport(RequestKind::RawReadIoctl, ERROR_CRC).Repeating());
  std::vector<uint8_t> buffer(kSectorBytes);
  // TReadUse::Trial sends this read through the raw read ioctl, where the fault waits. The command
  // style plays no part in that request.
  EXPECT_FALSE(ReadThroughTable(kCdromDrive, TReadUse::Trial, kCommandStyleReadCD, 0, 1, buffer, 4).Ok());
  EXPECT_EQ(drive_.Counts().raw_read_ioctl, 4u);
  drive_.ClearFaults();
  drive_.ResetCounts();
  drive_.AddFault(Fault::Transport(RequestKind::RawReadIoctl, ERROR_CRC));
  EXPECT_TRUE(ReadThroughTable(kCdromDrive, TReadUse::Trial, kCommandStyleReadCD, 0, 1, buffer, 4).Ok());
  // One failure and one success: retrying stops at the first good read, with two of the four
  // attempts left.
  EXPECT_EQ(drive_.Counts().raw_read_ioctl, 2u);
}

TEST_F(Transports, DeviceIsOpenedByItsUpperCasePathAndWriteAccessIsNeededForPassThrough) {
  DriveHandle read_only(OpenCDDevice("d:", GENERIC_READ));
  ASSERT_NE(read_only.get(), INVALID_HANDLE_VALUE);
  std::vector<RecordedOpen> opens = bench_.Opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].path, "\\\\.\\D:");
  EXPECT_EQ(opens[0].access, static_cast<DWORD>(GENERIC_READ));
  EXPECT_EQ(opens[0].share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
  EXPECT_EQ(opens[0].disposition, static_cast<DWORD>(OPEN_EXISTING));
  EXPECT_EQ(opens[0].flags, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  TDiscTOC toc{};
  // Opening with read access succeeds; the lack of write access shows only when the pass-through
  // request is made. It is turned down before the drive sees a command, hence the zero read_toc
  // count at the end.
  EXPECT_FALSE(SptiReadTOC(read_only.get(), toc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CdromReadTOC(read_only.get(), toc)) << "the class driver's TOC needs read access only";
  EXPECT_EQ(drive_.Counts().read_toc, 0u);
}

TEST_F(Transports, OnlyADriveLetterAndColonReachTheSystem) {
  for (const char* name : {"", "D", "DD:", "D:\\", "1:", "\\\\server\\share", "D:x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OpenCDDevice(name, kReadWrite), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  }
  EXPECT_EQ(OpenCDDevice(nullptr, kReadWrite), INVALID_HANDLE_VALUE);
  // This has to come before the attempt on drive F, whose name is well formed and so goes on to
  // the system.
  EXPECT_TRUE(bench_.Opens().empty());
  EXPECT_EQ(OpenCDDevice("F:", kReadWrite), INVALID_HANDLE_VALUE) << "no drive F on the bench";
}

TEST_F(Transports, AReadThatDoesNotFitItsBufferOrHasNoCommandIsNotSent) {
  DriveHandle device(OpenCDDevice("D:", kReadWrite));
  std::vector<uint8_t> buffer(5 * kSectorBytes);
  TSPTIRequest request;
  EXPECT_EQ(SptiReadOnce(device.get(), TSptiReadKind::Spti, kCommandStyleReadCD, 0, 6, buffer.data(),
                            static_cast<uint32_t>(buffer.size()), request),
            TSptiOutcome::TransportFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Five sectors fit the buffer exactly, so the unknown style 7 is the only reason left to refuse.
  // Both refusals return TransportFailed, and only the last error tells them apart.
  EXPECT_EQ(SptiReadOnce(device.get(), TSptiReadKind::Spti, 7, 0, 5, buffer.data(),
                            static_cast<uint32_t>(buffer.size()), request),
            TSptiOutcome::TransportFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(drive_.Counts().Total(), 0u);
}

TEST_F(Transports, ARequestSlowerThanItsTimeOutFailsWhenTheTimeOutStrikes) {
  // A delay of 8000 ms against the 5-second TimeOutValue the transport puts in its requests, so
  // the time-out comes first.
  drive_.AddFault(Fault::Delay(RequestKind::ReadCd, 8000));
  DriveHandle device(OpenCDDevice("D:", kReadWrite));
  std::vector<uint8_t> buffer(kSectorBytes);
  TSPTIRequest request;
  EXPECT_EQ(SptiReadOnce(device.get(), TSptiReadKind::Spti, kCommandStyleReadCD, 0, 1, buffer.data(),
                            kSectorBytes, request),
            TSptiOutcome::TransportFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
}

}  // namespace
