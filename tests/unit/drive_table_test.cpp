// Play setup, the reader's block read and the disc probe's TOC read, run
// natively over the virtual drive's table, as they run over the system's
// three in the DLL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disc/drive_discs.h"
#include "disc_model.h"
#include "playback/hung_drives.h"
#include "playback/play_setup.h"
#include "playback/playback_state.h"
#include "playback/track_reader.h"
#include "sector_pattern.h"
#include "virtual_drive.h"
#include "virtual_drive_table.h"

namespace {

constexpr uint32_t kSerial = 0x5E1A1001;

// One virtual drive attached as D: and the read options each test starts from. Tests change
// options_ or the drive first and then call Prepare or OpenReader, which copy the options; a later
// change to options_ does not reach a setup already made.
class DriveTable : public ::testing::Test {
 protected:
  // Also called by hand between the rows of a table, so it must undo whatever a row left: faults,
  // disc, counts and options. The published discs and PlaybackState are global and outlive a
  // fixture; a disc or a tested buffer size left in them would spare the next setup requests that
  // the tests count. The counts are reset after the disc goes in, so they start with the test's
  // own requests.
  void SetUp() override {
    // Requests are counted exactly: a quiet drive, unless a case says otherwise.
    drive_.SetRaisesUnitAttention(false);
    drive_.ClearFaults();
    drive_.InsertDisc(MakeAudioDisc({300, 1201, 75}, kSerial));
    drive_.ResetCounts();
    AttachVirtualDrive('D', &drive_);
    ForgetDriveDiscs();
    ResetPlaybackState();
    options_ = TTrackReaderSetup{};
    options_.drive_ops = &kVirtualDriveTable;
    options_.address.drive = "D:";
    options_.buffer_size = 24;
    // The number of tries in all, not of repeats after the first: a read that keeps failing is
    // sent three times.
    options_.read_retries = 3;
    options_.speed = 720;
  }
  void TearDown() override {
    // The table reaches the drive through a plain pointer, which must be gone before drive_ is
    // destroyed with the fixture.
    AttachVirtualDrive('D', nullptr);
    ForgetHungDrives();
  }

  // Runs the play setup for one track. The track number travels through the global PlaybackState
  // and everything else through setup.read. The serial is taken from the drive at each call, so a
  // disc inserted since the last one is noticed by its new serial.
  TPreparation Prepare(unsigned track, TPlaySetup& setup) {
    PlaybackState.TrackNumber = track;
    setup.read = options_;
    setup.read.serial = drive_.VolumeSerial();
    return PrepareInterface(setup);
  }

  // A reader of track 2 (LBA 300 on) opened as an extended read opens it,
  // its requests counted from then on.
  void OpenReader(TTrackReader& reader, int read_retries, bool ignore_read_errors, const THungDriveKey& key = {}) {
    TTrackReaderSetup setup = options_;
    setup.track = 2;
    setup.read_retries = read_retries;
    setup.ignore_read_errors = ignore_read_errors;
    setup.drive_key = key;
    std::string message;
    int result = 0;
    // ASSERT_EQ needs a function returning void and leaves only this helper, so after a failed
    // open the calling test still runs on.
    ASSERT_EQ(reader.Open(setup, message, result), TPreparation::Prepared) << message;
    drive_.ResetCounts();
  }

  // The TOC the drive should answer with for this disc, built by the disc model and not read
  // through the code under test.
  TDiscTOC TocOf(const DiscModel& disc) const {
    TDiscTOC toc{};
    BuildTocResponse(disc, true, 1, toc);
    return toc;
  }

  VirtualDrive drive_;
  TTrackReaderSetup options_;  // the drive's read options
};

TEST_F(DriveTable, PlaySetupReadsTheTocChecksTheTrackSetsTheSpeedAndTriesAFullBuffer) {
  TPlaySetup setup;
  ASSERT_EQ(Prepare(2, setup), TPreparation::Prepared) << setup.message;
  const TPlaybackState& s = PlaybackState;
  EXPECT_EQ(s.TrackStart, 300);
  // The tracks last 300, 1201 and 75 sectors, so track 2 starts at LBA 300 and track 3 at 1501.
  EXPECT_EQ(s.TrackLength, 1201);
  EXPECT_EQ(s.Position, 300);
  ASSERT_TRUE(setup.reader);
  const TDiscRef& disc = setup.reader->Disc();
  EXPECT_EQ(disc, DiscInDrive("D:")) << "published for the drive";
  EXPECT_EQ(disc->Serial, kSerial);
  TDiscTOC expected = TocOf(*drive_.Disc());
  EXPECT_EQ(std::memcmp(&disc->Toc, &expected, sizeof expected), 0);
  RequestCounts counts = drive_.Counts();
  EXPECT_EQ(counts.read_toc, 1u);
  EXPECT_EQ(drive_.LastReadSpeed(), 720);
  // The one READ CD is the trial: a full buffer of 24 sectors from the start of the track.
  ASSERT_EQ(counts.read_cd, 1u);
  EXPECT_EQ(drive_.Log().back().lba, 300u);
  EXPECT_EQ(drive_.Log().back().count, 24u);

  // Another track of the same disc: neither TOC nor trial read again.
  setup.reader.reset();
  drive_.ResetCounts();
  // The serial is unchanged, so the published disc serves without a TOC read. A buffer of 24
  // sectors has already been tried, so no trial is needed either.
  ASSERT_EQ(Prepare(3, setup), TPreparation::Prepared) << setup.message;
  EXPECT_EQ(drive_.Counts().read_toc, 0u);
  EXPECT_EQ(drive_.Counts().read_cd, 0u);

  // A track shorter than the buffer is tried with its own length, which
  // proves nothing about the buffer size: the next setup tries again.
  drive_.ResetCounts();
  options_.buffer_size = 100;
  ASSERT_EQ(Prepare(3, setup), TPreparation::Prepared) << setup.message;
  // Track 3 has 75 sectors, fewer than the 100 of the buffer, so the trial asks for 75 and the
  // tested size stays at 24.
  ASSERT_EQ(drive_.Counts().read_cd, 1u);
  EXPECT_EQ(drive_.Log().back().count, 75u);
  EXPECT_EQ(PlaybackState.Tested.buffer_size, 24u);
}

// Each row plants faults, runs one setup and compares the verdict, the result, the message and the
// number of trial reads. The three trial reads of the failing rows are the three tries in
// options_. The result is -2 for the failures and also for the row that ends Prepared, so it does
// not tell success by itself; the preparation does.
TEST_F(DriveTable, PlaySetupFailuresCloseTheDriveAndSayWhyAsTheTableWordsIt) {
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    bool ignore_read_errors;
    unsigned track;
    TPreparation preparation;
    int result;
    uint32_t trial_reads;
    std::string message;
  };
  const std::string medium_error = "Sense key: 0x3 (Medium error) Sense code: 0x11 0x5 (L-ec uncorrectable error).";
  const Case cases[] = {
      {"a track past the last", {}, false, 4, TPreparation::LeaveAttempts, -1, 0, ""},
      {"the TOC fails at the transport",
       {Fault::Transport(RequestKind::ReadToc, drive_error::kIoDevice)},
       false, 1, TPreparation::NextAttempt, -2, 0, "Win32 error: 0x45d."},
      {"the drive refuses the read command",
       {Fault::Sense(RequestKind::ReadCd, 5, 0x24, 0).Repeating()},
       false, 1, TPreparation::NextAttempt, -2, 3,
       "Your device or driver does not support SPTI RAW_READ command.\r\n"
       "Sense key: 0x5 (Illegal request) Sense code: 0x24 0x0 (Invalid field in cdb)."},
      {"medium errors on every retry",
       {Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05).Repeating()},
       false, 1, TPreparation::NextAttempt, -2, 3, "SPTI error.\r\n" + medium_error},
      {"medium errors while errors are ignored",
       {Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05).Repeating()},
       true, 1, TPreparation::Prepared, -2, 3, ""},
      {"no disc, even while errors are ignored",
       {Fault::Sense(RequestKind::ReadCd, 2, 0x3A, 0).Repeating()},
       true, 1, TPreparation::NextAttempt, -2, 3,
       "SPTI error.\r\nSense key: 0x2 (Not ready) Sense code: 0x3a 0x0 (Medium not present)."},
  };
  for (const Case& c : cases) {
    // The rows share one fixture object, so each gets its own SetUp and TearDown; otherwise a
    // repeating fault or a published disc would carry over into the next row.
    SetUp();
    for (const Fault& fault : c.faults) drive_.AddFault(fault);
    options_.ignore_read_errors = c.ignore_read_errors;
    TPlaySetup setup;
    EXPECT_EQ(Prepare(c.track, setup), c.preparation) << c.what;
    EXPECT_EQ(setup.result, c.result) << c.what;
    EXPECT_EQ(setup.message, c.message) << c.what;
    EXPECT_EQ(drive_.Counts().read_cd, c.trial_reads) << c.what;
    // The open drive belongs to the reader, so a setup without one holds no drive open.
    if (c.preparation != TPreparation::Prepared) EXPECT_FALSE(setup.reader) << c.what << ": the drive is closed";
    TearDown();
  }
}

TEST_F(DriveTable, PlaySetupRefusesADriveThatDoesNotOpenATocOfMoreThan99TracksAndAnUnknownInterface) {
  TPlaySetup setup;
  drive_.EjectDisc();
  // With nothing attached under the letter, opening the drive already fails, before any TOC or
  // read request.
  AttachVirtualDrive('D', nullptr);
  EXPECT_EQ(Prepare(1, setup), TPreparation::NextAttempt);
  EXPECT_EQ(setup.message, "Unable to open device. Probably your system does not support Win32 driver calls.");

  AttachVirtualDrive('D', &drive_);
  DiscModel disc = MakeAudioDisc({300, 300}, kSerial);
  TDiscTOC toc = TocOf(disc);
  // The drive answers this TOC without an error, so the failure comes from checking its contents.
  // Track 1 is asked for, which the disc has, so the check of the track number cannot be what
  // refuses it.
  toc.LastTrack = 100;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&toc);
  disc.raw_toc = std::vector<uint8_t>(bytes, bytes + sizeof toc);
  drive_.InsertDisc(disc);
  EXPECT_EQ(Prepare(1, setup), TPreparation::NextAttempt);
  EXPECT_EQ(setup.message, "Win32 error: 0xd.");
  EXPECT_FALSE(DiscInDrive("D:")) << "the TOC was not taken";
  EXPECT_FALSE(setup.reader);

  PlaybackState.TrackNumber = 1;
  // Prepare is bypassed because it would copy options_ with its drive table. Here setup.read keeps
  // its defaults, and the setup ends with NextAttempt and an empty message.
  TPlaySetup unknown;
  EXPECT_EQ(PrepareInterface(unknown), TPreparation::NextAttempt);
  EXPECT_EQ(unknown.message, "");
}

// Reads one block of 12 sectors through an open reader under a planted fault. Attempts count every
// READ CD sent: one medium error costs two, and a lasting one costs as many as read_retries.
// Ignoring read errors passes over medium errors only; a missing disc or a transport failure stays
// fatal.
TEST_F(DriveTable, ABlockReadRetriesThenEndsPassesOverOrStopsAsTheErrorDemands) {
  struct Case {
    const char* what;
    Fault fault;
    int read_retries;
    bool ignore_read_errors;
    bool stop_after_first_attempt;
    TBlockRead read;
    uint32_t attempts;
    std::string message;
  };
  const Fault medium = Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05);
  const Case cases[] = {
      {"one medium error is read again", medium, 3, false, false, TBlockRead::Done, 2, ""},
      {"medium errors to the last retry", Fault(medium).Repeating(), 2, false, false, TBlockRead::Fatal, 2,
       "SPTI error.\r\nSense key: 0x3 (Medium error) Sense code: 0x11 0x5 (L-ec uncorrectable error)."},
      {"medium errors while errors are ignored", Fault(medium).Repeating(), 2, true, false, TBlockRead::Done, 2,
       ""},
      {"no disc ends without a message", Fault::Sense(RequestKind::ReadCd, 2, 0x3A, 0).Repeating(), 2, true,
       false, TBlockRead::Fatal, 2, ""},
      {"a transport failure, whatever is ignored",
       Fault::Transport(RequestKind::ReadCd, drive_error::kIoDevice).Repeating(), 2, true, false,
       TBlockRead::Fatal, 2, "Win32 error: 0x45d."},
      {"Stop between attempts", Fault(medium).Repeating(), 5, false, true, TBlockRead::Stopped, 1, ""},
  };
  for (const Case& c : cases) {
    // The last row's repeating fault must go before the reader opens, and the new one comes only
    // afterwards, so that it meets the block read and not the opening.
    drive_.ClearFaults();
    TTrackReader reader;
    OpenReader(reader, c.read_retries, c.ignore_read_errors);
    drive_.AddFault(c.fault);
    bool (*keep_going)(const void*) = nullptr;
    // Asked between attempts; answering false ends the read after the first of its five tries. A
    // null pointer means nobody asks for a stop.
    if (c.stop_after_first_attempt) keep_going = [](const void*) { return false; };
    std::string message;
    EXPECT_EQ(reader.ReadBlock(1000, 12, false, keep_going, nullptr, message), c.read) << c.what;
    EXPECT_EQ(drive_.Counts().read_cd, c.attempts) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
    // With errors ignored, Done can follow a block whose every attempt failed, so the buffer is
    // compared only where the drive really delivered it.
    if (c.read == TBlockRead::Done && !c.ignore_read_errors)
      EXPECT_EQ(CheckSectorStream(reader.Buffer(), 12 * kSectorBytes, 1000), "") << c.what;
  }
}

// Track titles and the Info Box take the drive's disc, so it must follow
// every TOC that is taken, by the probe or the play setup, and never a
// failed read.
TEST_F(DriveTable, TheDrivesDiscIsReplacedWholeByEveryTocTakenAndByNoFailedRead) {
  // The description expected for a TOC. The serial is not part of the TOC, so it is filled in
  // separately before the comparison.
  auto described = [](const TDiscTOC& toc, uint32_t serial) {
    TDiscDescription disc;
    EXPECT_TRUE(DescribeDisc(toc, disc));
    disc.DiscSerial = serial;
    return disc;
  };
  TDriveAddress address{"D:"};
  address.single_request = true;
  // Gives ReadTocAlone the shape ProbeDrive calls. changes_met must be passed on, since it tells
  // the probe which medium changes this read met itself and which came from another request.
  auto read_alone = [&](TDiscTOC& toc, uint32_t& changes_met) {
    return ReadTocAlone(kVirtualDriveTable, address, toc, changes_met);
  };
  TDriveOutcome outcome;
  TDiscRef first = ProbeDrive("D:", kSerial, read_alone, outcome);
  ASSERT_TRUE(first);
  TDiscTOC first_toc = TocOf(*drive_.Disc());
  EXPECT_EQ(std::memcmp(&first->Toc, &first_toc, sizeof first_toc), 0);
  EXPECT_EQ(first->Serial, kSerial);
  EXPECT_EQ(first->Description.TrackCount, 3u);
  EXPECT_FALSE(first->Description.MusicBrainzId.empty());
  EXPECT_TRUE(first->Description == described(first_toc, kSerial));
  EXPECT_EQ(ProbeDrive("D:", kSerial, read_alone, outcome), first) << "the same disc is not read again";
  // The first probe read the TOC and the second was answered from the published disc.
  EXPECT_EQ(drive_.Counts().read_toc, 1u);

  drive_.AddFault(Fault::Sense(RequestKind::ReadToc, 2, 0x3A, 0));
  // The serial 0x77 differs from the published one, so the probe has to read and meets the fault.
  // The fault comes once, so it is used up before the play setup below reads its TOC.
  EXPECT_FALSE(ProbeDrive("D:", 0x77, read_alone, outcome));
  EXPECT_EQ(outcome.sense_key, 2u);
  EXPECT_EQ(DiscInDrive("D:"), first) << "a failed read keeps the disc before";

  drive_.InsertDisc(MakeAudioDisc({4500, 600}, kSerial + 1));
  TPlaySetup setup;
  ASSERT_EQ(Prepare(1, setup), TPreparation::Prepared) << setup.message;
  // The play setup publishes through the same place as the probe: the new serial made it read the
  // TOC, and its disc replaced the first.
  TDiscRef second = DiscInDrive("D:");
  EXPECT_EQ(second->Description.TrackCount, 2u);
  EXPECT_TRUE(second->Description == described(TocOf(*drive_.Disc()), kSerial + 1));
  EXPECT_EQ(first->Description.TrackCount, 3u) << "whoever kept the first disc still has it as it was";
}

TEST_F(DriveTable, AReaderTellsItsDrivesVendorProductAndRevision) {
  TTrackReader reader;
  OpenReader(reader, 1, false);
  TDriveIdentity identity;
  ASSERT_TRUE(reader.Identity(identity).Ok());
  EXPECT_EQ(identity.vendor, "VANTREL");
  // The names come back without the padding that fills INQUIRY's fixed-width fields, 8 bytes for
  // the vendor and 16 for the product.
  EXPECT_EQ(identity.product, "VIRTUAL CDROM");
  EXPECT_EQ(identity.revision, "1.00");
  EXPECT_EQ(drive_.Counts().inquiry, 1u);
}

// Separates sends from tries. A request answered with unit attention is sent again within the same
// try, up to four sends, so two tries make eight. A time-out ends the read at its first send,
// though four tries are left, and marks the drive hung under the key the reader was opened with.
TEST_F(DriveTable, UnitAttentionIsSentAgainOutsideTheRetriesAndAHungDriveIsAskedOnce) {
  THungDriveKey key{"D:", kSerial, TDrive{}};
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    bool reset;  // a power-on reset raises unit attention first
    int read_retries;
    TBlockRead read;
    uint32_t sends;
    bool hung;
  } cases[] = {
      {"a reset before a read of one try", {}, true, 1, TBlockRead::Done, 2, false},
      {"unit attention that never ends: four sends a try",
       {Fault::Sense(RequestKind::ReadCd, 6, 0x29, 0).Repeating()}, false, 2, TBlockRead::Fatal, 8, false},
      {"a time-out ends the tries and marks the drive hung",
       {Fault::Transport(RequestKind::ReadCd, drive_error::kSemTimeout).Repeating()}, false, 5, TBlockRead::Fatal, 1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetHungDrives();
    drive_.ClearFaults();
    TTrackReader reader;
    OpenReader(reader, c.read_retries, false, key);
    // The reset and the faults come after the opening, so the sends counted are those of the block
    // read alone.
    drive_.SetRaisesUnitAttention(c.reset);
    if (c.reset) drive_.PowerOnReset();
    for (const Fault& fault : c.faults) drive_.AddFault(fault);
    std::string message;
    EXPECT_EQ(reader.ReadBlock(1000, 12, false, nullptr, nullptr, message), c.read);
    EXPECT_EQ(drive_.Counts().read_cd, c.sends);
    EXPECT_EQ(drive_.Counts().read_toc, 0u) << "a reset is no disc change";
    EXPECT_EQ(IsDriveHung(key), c.hung);
  }

  // The play setup: a TOC read through unit attention, and a drive whose TOC
  // read times out is left hung with its message.
  ForgetHungDrives();
  drive_.ClearFaults();
  drive_.SetRaisesUnitAttention(true);
  drive_.InsertDisc(MakeAudioDisc({300, 1201, 75}, kSerial));
  drive_.ResetCounts();
  TPlaySetup setup;
  ASSERT_EQ(Prepare(2, setup), TPreparation::Prepared) << setup.message;
  // The insert left unit attention pending: the first TOC request is refused with it and the
  // second is answered.
  EXPECT_EQ(drive_.Counts().read_toc, 2u);

  // Without this the published disc would answer the setup, and the TOC request that times out
  // would never be sent.
  ForgetDriveDiscs();
  drive_.AddFault(Fault::Transport(RequestKind::ReadToc, drive_error::kSemTimeout).Repeating());
  TPlaySetup hanging;
  options_.drive_key = key;
  // A time-out leaves the attempts altogether, whereas another transport error on the TOC goes on
  // to the next one. The key had to be in options_ before this call, as the mark is made under it.
  EXPECT_EQ(Prepare(2, hanging), TPreparation::LeaveAttempts);
  EXPECT_EQ(hanging.message, "Win32 error: 0x79.");
  EXPECT_TRUE(IsDriveHung(key));
  EXPECT_FALSE(hanging.reader);
}

}  // namespace
