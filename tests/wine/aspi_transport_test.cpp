// The ASPI transport, linked from the plug-in's own sources, against the
// bench's ASPI manager stand-in serving a virtual drive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/aligned_buffer.h"
#include "device/command_blocks.h"
#include "device/drive_ops.h"
#include "device/win32/drives.h"
#include "device/win32/cdaspi.h"
#include "device/win32/discovery.h"
#include "disc_model.h"
#include "sector_pattern.h"
#include "table_read.h"
#include "virtual_drive.h"
#include "win32/device_bench.h"

namespace {

constexpr TAspiTarget kDrive{0, 1};

// One attempt of the ASPI layer on a request record of its own, as the ASPI
// table sends it; a record the manager never completed is left to it.
TAspiResult ReadOnce(uint8_t style, uint32_t lba, uint32_t count, uint8_t* buffer, uint32_t buffer_bytes,
                     HANDLE event = kAspiEventPerRequest) {
  // On the heap because a request that was given up on outlives this call, and the manager may
  // still write its status into the block.
  auto* srb = new SRB_ExecSCSICmd;
  TAspiResult result = AspiReadOnce(*srb, kDrive, style, lba, count, buffer, buffer_bytes, event);
  if (!result.abandoned) delete srb;
  return result;
}

// The drive as the ASPI table reaches it.
TDriveAddress AspiAddress() {
  TDriveAddress address;
  address.drive = "D:";
  address.aspi_device_known = true;
  address.aspi_adapter = kDrive.adapter;
  address.aspi_target = kDrive.target;
  return address;
}

// read_retries is the number of attempts, not of repeats after the first: with a drive that always
// fails, 5 gives five reads and 0 still gives one.
TDriveOutcome ReadThroughTable(uint8_t style, uint32_t lba, uint32_t count, uint8_t* buffer, uint32_t buffer_bytes,
                               int read_retries) {
  return ReadThroughTable(kAspiDrive, AspiAddress(), SectorRead(lba, count, buffer, buffer_bytes, style),
                          read_retries);
}

// Copies the raw bytes instead of casting, so alignment does not matter. Only meaningful for an
// execute request, which the caller has to make sure of.
SRB_ExecSCSICmd AsExecute(const BenchAspiRecord& record) {
  SRB_ExecSCSICmd srb;
  std::memcpy(&srb, record.srb, sizeof srb);
  return srb;
}

// Execute requests only (discovery's adapter inquiries left out).
std::vector<SRB_ExecSCSICmd> ExecuteRequests(const DeviceBench& bench) {
  std::vector<SRB_ExecSCSICmd> requests;
  // The first byte of a request block is its command code, whatever its kind, so it can be tested
  // before the rest is read as an execute block.
  for (const BenchAspiRecord& r : bench.AspiRequests())
    if (r.srb[0] == SC_EXEC_SCSI_CMD) requests.push_back(AsExecute(r));
  return requests;
}

class AspiTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    disc_ = MakeAudioDisc({200, 333});
    // Requests one by one, below the resend after unit attention: a quiet drive.
    drive_.SetRaisesUnitAttention(false);
    drive_.InsertDisc(disc_);
    BenchDriveOptions options;
    // Has to agree with kDrive, which names adapter 0 and target 1.
    options.address.target = 1;
    bench_.AddDrive('D', drive_, options);
    // The transport is linked into this program, so its own module is the one whose calls the
    // bench must catch, not a plug-in DLL.
    ASSERT_TRUE(bench_.Attach(GetModuleHandleA(nullptr)));
  }
  void TearDown() override {
    UnloadAspi();
    // A manager found missing stays missing for the module's life; the next
    // test starts as a fresh module would.
    AspiSupportInfo = LoadAspi;
    AspiSendCommand = nullptr;
    // One test shortens the limit to 100 ms, which would otherwise carry over to slower requests
    // in later tests.
    AspiWaitLimitMs = 30000;
  }

  // Callers test usability before they send, which loads the library.
  void UseAspi(AspiSetup setup) {
    // Read before setup is moved from. For a missing or broken manager nothing is loaded here, so
    // the test itself sees the first call into the loader.
    bool standin = setup.library == AspiLibrary::StandIn;
    bench_.SetAspi(std::move(setup));
    if (standin) {
      // Besides checking, this call loads the library. A failure returns from this helper only,
      // not from the test that called it.
      ASSERT_TRUE(AspiIsUsable());
    }
  }

  // Members are destroyed in reverse order, so the bench goes before the drive it serves.
  DiscModel disc_;
  VirtualDrive drive_;
  DeviceBench bench_;
};

// Selects how completion is noticed. poll is looked at first and gives a null handle; reader_event
// gives the test's own event; with neither, the transport is asked for an event per request.
struct WaitCase {
  const char* name;
  AspiCompletion completion;
  bool reader_event;  // the reader's own event instead of one per request
  bool poll;          // no event at all
};

class AspiWaits : public AspiTransport, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(AspiWaits, ReadsTheTocAndEverySectorInBothCommandStyles) {
  AspiSetup setup;
  setup.completion = GetParam().completion;
  setup.adapters = {AspiAdapterSetup{3, 8}};
  UseAspi(setup);
  ASSERT_TRUE(AspiIsUsable());
  // The low byte counts the adapters and the next holds the status, so 0x0101 is SS_COMP with one
  // adapter.
  EXPECT_EQ(AspiSupportInfo(), 0x0101u);
  TDiscTOC toc{};
  TAspiResult result = AspiReadTOC(kDrive, toc);
  ASSERT_EQ(result.status, SS_COMP);
  // Both structures start zeroed because the comparison covers all their bytes, including entries
  // beyond the disc's tracks.
  TDiscTOC expected{};
  BuildTocResponse(disc_, true, 1, expected);
  EXPECT_EQ(std::memcmp(&toc, &expected, sizeof toc), 0);

  // Auto-reset: a wait that ends takes the signal with it, so one event can serve all the reads in
  // turn.
  HANDLE reader_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE event = GetParam().poll ? nullptr : GetParam().reader_event ? reader_event : kAspiEventPerRequest;
  constexpr uint32_t kBlock = 26;
  TAlignedBuffer buffer;
  // The second argument is the adapter's alignment mask, the same 3 as in the setup above, which
  // asks for an address divisible by 4.
  ASSERT_TRUE(buffer.Allocate(kBlock * kSectorBytes, 3));
  for (uint8_t style : {kCommandStyleReadCD, kCommandStyleReadCDDA}) {
    uint32_t total = disc_.leadout_lba;
    std::vector<uint8_t> pcm(total * kSectorBytes);
    for (uint32_t lba = 0; lba < total; lba += kBlock) {
      // The last read is shorter when the total is no multiple of 26: a lead-out at 533 would give
      // twenty full reads and one of 13 sectors.
      uint32_t count = std::min(kBlock, total - lba);
      result = ReadOnce(style, lba, count, buffer.Data(), buffer.Size(), event);
      ASSERT_EQ(result.status, SS_COMP) << "LBA " << lba;
      std::memcpy(pcm.data() + lba * kSectorBytes, buffer.Data(), count * kSectorBytes);
    }
    // An empty string means every sector matched. The last argument is the sector the data should
    // start at.
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size(), 0), "") << "style " << int(style);
  }
  CloseHandle(reader_event);

  std::vector<SRB_ExecSCSICmd> sent = ExecuteRequests(bench_);
  ASSERT_FALSE(sent.empty());
  for (const SRB_ExecSCSICmd& srb : sent) {
    if (srb.CDBByte[0] == 0x43) continue;  // the TOC read waits on its own event
    // With SRB_EVENT_NOTIFY the manager takes SRB_PostProc as the event to signal, so a polled
    // request must carry neither the flag nor a handle.
    if (GetParam().poll) {
      EXPECT_EQ(srb.SRB_Flags, SRB_DIR_IN);
      EXPECT_EQ(srb.SRB_PostProc, nullptr);
    } else {
      EXPECT_EQ(srb.SRB_Flags, SRB_DIR_IN | SRB_EVENT_NOTIFY);
      if (GetParam().reader_event) {
        // The event is already closed; only the handle's value is compared.
        EXPECT_EQ(srb.SRB_PostProc, reader_event);
      } else {
        EXPECT_NE(srb.SRB_PostProc, nullptr);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Completion, AspiWaits,
    ::testing::Values(WaitCase{"AtOnce", AspiCompletion::AtOnce, false, false},
                      WaitCase{"LaterByEvent", AspiCompletion::Later, false, false},
                      WaitCase{"LaterByReaderEvent", AspiCompletion::Later, true, false},
                      WaitCase{"LaterByPolling", AspiCompletion::Later, false, true}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(AspiTransport, EachSrbIsFilledAsTheManagerExpectsIt) {
  UseAspi({});
  TDiscTOC toc{};
  AspiReadTOC(kDrive, toc);
  AspiSetSpeed(kDrive, 0xFFFF);
  TAlignedBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(3 * kSectorBytes, 0));
  ReadOnce(kCommandStyleReadCD, 7, 3, buffer.Data(), buffer.Size());
  std::vector<SRB_ExecSCSICmd> sent = ExecuteRequests(bench_);
  ASSERT_EQ(sent.size(), 3u);
  // Listed in the order of the three calls above. The TOC length of 804 is a header of 4 bytes
  // plus 100 entries of 8; setting the speed moves no data and so has neither length nor buffer.
  struct Expected {
    const char* request;
    uint8_t opcode, cdb_length;
    uint32_t length;
    bool null_buffer;
  } expected[] = {{"read TOC", 0x43, 10, 804, false},
                  {"set speed", 0xBB, 12, 0, true},
                  {"read sectors", 0xBE, 12, 3 * kSectorBytes, false}};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(expected[i].request);
    const SRB_ExecSCSICmd& srb = sent[i];
    EXPECT_EQ(srb.SRB_Cmd, SC_EXEC_SCSI_CMD);
    // The requests are long finished, yet the copies say pending: the bench records a block as it
    // is handed over, before completing it.
    EXPECT_EQ(srb.SRB_Status, SS_PENDING);
    EXPECT_EQ(srb.SRB_HaId, 0);
    EXPECT_EQ(srb.SRB_Target, 1);
    EXPECT_EQ(srb.SRB_Lun, 0);
    EXPECT_EQ(srb.SRB_Flags, SRB_DIR_IN | SRB_EVENT_NOTIFY);
    EXPECT_NE(srb.SRB_PostProc, nullptr);
    EXPECT_EQ(srb.SRB_SenseLen, SENSE_LEN);
    EXPECT_EQ(srb.CDBByte[0], expected[i].opcode);
    EXPECT_EQ(srb.SRB_CDBLen, expected[i].cdb_length);
    EXPECT_EQ(srb.SRB_BufLen, expected[i].length);
    EXPECT_EQ(srb.SRB_BufPointer == nullptr, expected[i].null_buffer);
  }
  // Bytes 2 and 3 of this command carry the read speed. The drive's own view of it is checked at
  // the end.
  EXPECT_EQ(sent[1].CDBByte[2], 0xFF);
  EXPECT_EQ(sent[1].CDBByte[3], 0xFF);
  EXPECT_EQ(sent[2].SRB_BufPointer, buffer.Data());
  EXPECT_EQ(drive_.LastReadSpeed(), 0xFFFF);
}

TEST_F(AspiTransport, ReadsAreRetriedOnlyWhileTheStatusIsError) {
  // attempts is how many reads the drive must see. Only SS_ERR leads to another try: a missing
  // device or an abort ends after one of the five allowed, and an error that clears up ends after
  // two.
  struct Case {
    const char* name;
    Fault fault;
    int read_retries;
    uint32_t attempts;
    uint8_t status;
  } cases[] = {
      {"sense data every time", Fault::Sense(RequestKind::ReadCdda, 3, 0x11, 0x05).Repeating(), 5, 5, SS_ERR},
      {"sense data, retries below 1", Fault::Sense(RequestKind::ReadCdda, 3, 0x11, 0x05).Repeating(), 0, 1,
       SS_ERR},
      {"device not installed", Fault::Aspi(RequestKind::ReadCdda, SS_NO_DEVICE).Repeating(), 5, 1, SS_NO_DEVICE},
      {"aborted", Fault::Aspi(RequestKind::ReadCdda, SS_ABORTED).Repeating(), 5, 1, SS_ABORTED},
      {"one error, then good", Fault::Sense(RequestKind::ReadCdda, 2, 0x04, 0x01), 5, 2, SS_COMP},
  };
  UseAspi({});
  TAlignedBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(4 * kSectorBytes, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A repeating fault does not wear off, so it has to be removed before the next case, and the
    // counts must start from zero for attempts to hold.
    drive_.ClearFaults();
    drive_.ResetCounts();
    drive_.AddFault(c.fault);
    TDriveOutcome outcome =
        ReadThroughTable(kCommandStyleReadCDDA, 50, 4, buffer.Data(), buffer.Size(), c.read_retries);
    EXPECT_EQ(outcome.aspi_status, c.status);
    EXPECT_EQ(drive_.Counts().read_cdda, c.attempts);
    // Sense data accompany SS_ERR only; the values are those injected by the first two cases.
    if (c.status == SS_ERR) {
      EXPECT_EQ(outcome.sense_key, 3);
      EXPECT_EQ(outcome.asc, 0x11);
      EXPECT_EQ(outcome.ascq, 0x05);
    }
  }
}

TEST_F(AspiTransport, TheTableTellsTheDrivesIdentity) {
  UseAspi({});
  TOpenDrive drive;
  ASSERT_TRUE(OpenDrive(kAspiDrive, AspiAddress(), drive).Ok());
  TDriveIdentity identity;
  EXPECT_TRUE(InquireDrive(drive, identity).Ok());
  EXPECT_EQ(identity.vendor, drive_.Identity().vendor);
  EXPECT_EQ(identity.product, drive_.Identity().product);
  EXPECT_EQ(identity.revision, drive_.Identity().revision);
  CloseDrive(drive);
}

TEST_F(AspiTransport, BuffersFollowTheAdapterMask) {
  AspiSetup setup;
  setup.adapters = {AspiAdapterSetup{3, 8}};
  UseAspi(setup);
  TAlignedBuffer aligned;
  ASSERT_TRUE(aligned.Allocate(2 * kSectorBytes, 3));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.Data()) & 3, 0u);
  EXPECT_EQ(ReadOnce(kCommandStyleReadCD, 0, 2, aligned.Data(), aligned.Size()).status, SS_COMP);
  // The manager refuses a buffer off the mask, and that is not retried.
  uint8_t* off = aligned.Data() + 1;
  drive_.ResetCounts();
  // One sector from one byte into a buffer of two stays inside the allocation, so only the
  // alignment is wrong.
  EXPECT_EQ(ReadThroughTable(kCommandStyleReadCD, 0, 1, off, kSectorBytes, 3).aspi_status, SS_BUFFER_ALIGN);
  EXPECT_EQ(drive_.Counts().read_cd, 0u);
  // The good read and the refused one. The refused read did reach the manager, and though three
  // attempts were allowed it was sent once.
  EXPECT_EQ(ExecuteRequests(bench_).size(), 2u);
}

TEST_F(AspiTransport, AReadThatDoesNotFitItsBufferOrHasNoCommandIsNotSent) {
  UseAspi({});
  TAlignedBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(2 * kSectorBytes, 0));
  // Three sectors need 7056 bytes where only two, 4704 bytes, were allocated. In the next call the
  // size fits, but 9 is neither of the two command styles.
  EXPECT_EQ(ReadOnce(kCommandStyleReadCD, 0, 3, buffer.Data(), buffer.Size()).status, SS_INVALID_SRB);
  EXPECT_EQ(ReadOnce(9, 0, 2, buffer.Data(), buffer.Size()).status, SS_INVALID_SRB);
  // No request was recorded, so SS_INVALID_SRB came from the transport and not from the manager.
  EXPECT_TRUE(ExecuteRequests(bench_).empty());
}

TEST_F(AspiTransport, AStaleSignalOnTheReadersEventDoesNotEndTheWait) {
  AspiSetup setup;
  setup.completion = AspiCompletion::Later;
  // Long enough for the stale signal to wake the wait well before the data are there. Returning on
  // the signal alone would show as a status other than SS_COMP.
  setup.later_delay_ms = 50;
  UseAspi(setup);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SetEvent(event);  // as left by an earlier request
  TAlignedBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(kSectorBytes, 0));
  TAspiResult result = ReadOnce(kCommandStyleReadCD, 42, 1, buffer.Data(), buffer.Size(), event);
  EXPECT_EQ(result.status, SS_COMP);
  EXPECT_EQ(CheckSectorStream(buffer.Data(), kSectorBytes, 42), "");
  CloseHandle(event);
}

TEST_F(AspiTransport, ARequestThatNeverCompletesFailsOnceTheWaitIsOver) {
  AspiSetup setup;
  setup.completion = AspiCompletion::Never;
  UseAspi(setup);
  // Each of the three requests below waits this long before it is given up.
  AspiWaitLimitMs = 100;
  // Heap memory the manager may still write: abandoned with the request.
  auto* buffer = new TAlignedBuffer;
  ASSERT_TRUE(buffer->Allocate(kSectorBytes, 0));
  TDriveOutcome outcome = ReadThroughTable(kCommandStyleReadCD, 0, 1, buffer->Data(), buffer->Size(), 5);
  EXPECT_EQ(outcome.result, TDriveResult::Abandoned);
  EXPECT_EQ(ExecuteRequests(bench_).size(), 1u) << "an abandoned read is not retried";
  TAspiResult result = ReadOnce(kCommandStyleReadCD, 0, 1, buffer->Data(), buffer->Size(), nullptr);
  EXPECT_TRUE(result.abandoned) << "also while polling";
  EXPECT_EQ(result.status, SS_PENDING);
  TDiscTOC toc{};
  // A marker that a TOC copied into the structure would overwrite.
  toc.LastTrack = 77;
  EXPECT_TRUE(AspiReadTOC(kDrive, toc).abandoned);
  EXPECT_EQ(toc.LastTrack, 77) << "the TOC is left alone";
  // Gives up the memory without freeing it, so that deleting the wrapper does not take it from the
  // requests still pending.
  buffer->Abandon();
  delete buffer;
  // The manager may still be running those requests: its code stays.
  UnloadAspi();
  AspiSetup gone;
  gone.library = AspiLibrary::Missing;
  bench_.SetAspi(gone);  // the bench lets go of its own reference
  // The bench has dropped its reference, so the module is still loaded only because UnloadAspi
  // kept the transport's.
  EXPECT_NE(GetModuleHandleA("wnaspi32.dll"), nullptr);
}

TEST_F(AspiTransport, AMissingManagerIsLookedForOnce) {
  AspiSetup setup;
  setup.library = AspiLibrary::Missing;
  UseAspi(setup);
  // Until the first call the pointer is the loader itself. That call runs the search, and its
  // result stands for the later calls and even after UnloadAspi, which is why the attempts below
  // stay at two.
  EXPECT_EQ(AspiSupportInfo, &LoadAspi);
  EXPECT_EQ(AspiSupportInfo(), kAspiNoManagerInfo);
  EXPECT_EQ(AspiSendCommand, nullptr);
  EXPECT_EQ(AspiSupportInfo(), kAspiNoManagerInfo);
  EXPECT_FALSE(AspiIsUsable());
  UnloadAspi();  // nothing loaded: nothing changes
  EXPECT_EQ(AspiSupportInfo(), kAspiNoManagerInfo);
  EXPECT_EQ(bench_.AspiLoadAttempts(), 2u) << "the program's folder and the system folder, once each";
  TAspiDeviceTable table{};
  EnumerateAspiDevices(table);
  EXPECT_EQ(table.AspiDeviceCount, 0);
}

TEST_F(AspiTransport, BrokenManagersAreNotUsable) {
  for (AspiLibrary library : {AspiLibrary::WithoutSupportInfo, AspiLibrary::WithoutSendCommand}) {
    AspiSetup setup;
    setup.library = library;
    UseAspi(setup);
    // Resets the load attempts too, so that the count of 1 below holds for the second library as
    // well.
    bench_.ClearRecords();
    SCOPED_TRACE(library == AspiLibrary::WithoutSupportInfo ? "without support info" : "without send command");
    EXPECT_FALSE(AspiIsUsable());
    // A manager without support info counts as none at all. One without the send command still
    // reports its adapter, yet is unusable, because both functions are needed.
    EXPECT_EQ(AspiSupportInfo(), library == AspiLibrary::WithoutSupportInfo ? kAspiNoManagerInfo : 0x0101u);
    EXPECT_EQ(AspiSendCommand == nullptr, library == AspiLibrary::WithoutSendCommand);
    TAspiDeviceTable table{};
    EnumerateAspiDevices(table);
    EXPECT_EQ(table.AspiDeviceCount, 0);
    TDiscTOC toc{};
    // Sending without asking AspiIsUsable first must end in an error status, even where
    // AspiSendCommand is null.
    EXPECT_NE(AspiReadTOC(kDrive, toc).status, SS_COMP);
    EXPECT_EQ(bench_.AspiLoadAttempts(), 1u);
    UnloadAspi();
    // Unlike a missing manager, one that was loaded is forgotten on unloading, so the next round
    // searches afresh.
    EXPECT_EQ(AspiSupportInfo, &LoadAspi) << "unloading rebinds the loader";
  }
}

}  // namespace
