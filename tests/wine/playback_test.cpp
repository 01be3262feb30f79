// Playback through the shipped DLL: Play, the reader thread and the transport
// controls against the bench's virtual drive D and the recording host. The
// PCM the output receives is compared with the disc's sectors, which name
// their own LBA, so a missing, repeated or shifted sector is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/read_options.h"
#include "every_interface.h"
#include "host_api/host_records.h"
#include "sector_pattern.h"
#include "sector_stream_check.h"
#include "win32/allocation_counter.h"
#include "win32/iat_hook.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr uint32_t kSector = 2352;
constexpr DWORD kWaitMs = 20000;

// Pads to two digits as the names of .cda files do: 2 gives Track02.cda, while 300 keeps its three
// digits.
std::string Track(int n) { return std::string("D:\\Track") + (n < 10 ? "0" : "") + std::to_string(n) + ".cda"; }

// Per-drive settings carry the drive's root in their key: "BufferSizeOf" becomes
// "BufferSizeOfD:\".
std::string Key(const char* prefix) { return std::string(prefix) + "D:\\"; }

// The settings of drive D, with lookups off so that nothing but playback runs.
SettingsList DriveSettings(uint8_t interface_value, int buffer_size = 24, bool ignore_errors = false,
                           int read_retries = 2, int command_style = 0) {
  // read_retries is the number of tries in all, not the tries after the first: StreamFaults sets 3
  // and counts three reads of the failing block. buffer_size is in sectors per read.
  return {{"UseCDDB", "0"},
          {"UseLocalCDDB", "0"},
          {Key("InterfaceOf"), std::to_string(interface_value)},
          {Key("BufferSizeOf"), std::to_string(buffer_size)},
          {Key("IgnoreReadErrorsOf"), ignore_errors ? "1" : "0"},
          {Key("ReadRetriesOf"), std::to_string(read_retries)},
          {Key("CommandStyleOf"), std::to_string(command_style)},
          {Key("DeviceNumberOf"), "0"}};
}

// Useful after Quit, when the plug-in has written its settings. "(none)" tells a key that is
// absent from one with a value.
std::string SavedSetting(const char* prefix) {
  char value[64] = {};
  GetPrivateProfileStringA("Vantrel Input Plugin", Key(prefix).c_str(), "(none)", value, sizeof value,
                           SettingsFileOfThisProgram().c_str());
  return value;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& pcm, uint32_t first_sector, uint32_t count) {
  // Both ends are clamped to the PCM, so a stream that is too short gives a short slice.
  // HoldsSectors then reports its size: asking for sectors 24 to 47 of a 30-sector stream yields
  // 6.
  size_t from = std::min(pcm.size(), size_t{first_sector} * kSector);
  size_t to = std::min(pcm.size(), from + size_t{count} * kSector);
  return std::vector<uint8_t>(pcm.begin() + from, pcm.begin() + to);
}

// Reads of one kind the drive saw, oldest first.
std::vector<RequestRecord> Requests(const VirtualDrive& drive, RequestKind kind) {
  std::vector<RequestRecord> found;
  for (const RequestRecord& record : drive.Log())
    if (record.kind == kind) found.push_back(record);
  return found;
}

bool Posted(const DeviceBench& bench, UINT message, WPARAM wparam) {
  for (const RecordedPost& post : bench.Posts())
    if (post.message == message && post.wparam == wparam) return true;
  return false;
}

size_t CountPosted(const DeviceBench& bench, UINT message) {
  size_t count = 0;
  for (const RecordedPost& post : bench.Posts())
    if (post.message == message) ++count;
  return count;
}

// The stop request is an ordinary menu command, so message and command number are both needed to
// tell it from other WM_COMMAND posts.
bool StopCommandPosted(const DeviceBench& bench) { return Posted(bench, WM_COMMAND, kHostCommandStop); }

// Tests before the first sleep, so a condition that already holds costs nothing. The time is the
// sum of the nominal sleeps; the real wait can be longer.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms = kWaitMs) {
  for (DWORD waited = 0; !condition(); waited += 5) {
    if (waited >= timeout_ms) return false;
    Sleep(5);
  }
  return true;
}

// The drive counts a request as it takes it, before its delay: once it has
// taken the n-th READ CD, the one a test made long, the reader is inside it.
bool WaitForReadCd(PluginSession& s, uint32_t n) {
  // Counts from the last ResetCounts and includes a trial read made with READ CD, so n must allow
  // for it.
  return WaitUntil([&] { return s.drive.Counts().Of(RequestKind::ReadCd) >= n; });
}

// Keeps what the output receives after its last Flush.
class AfterFlushSink : public PcmSink {
 public:
  void OnWrite(const uint8_t* data, uint32_t length) override { pcm_.insert(pcm_.end(), data, data + length); }
  // Dropping what came before leaves, after a single seek, just the audio from the target to the
  // end of the track.
  void OnFlush(int) override {
    pcm_.clear();
    ++flushes_;
  }
  // Called under the host's lock as well, so reads go through the host.
  std::vector<uint8_t> pcm_;
  int flushes_ = 0;
};

class Playback : public ::testing::Test {
 protected:
  PluginSession& NewSession(const RecordingHostOptions& options = {}) {
    session_.reset();
    session_ = SessionWithLaterAspi(options);
    return *session_;
  }
  void TearDown() override {
    if (session_ && session_->host) {
      EXPECT_TRUE(session_->host->Violations().empty()) << session_->host->Violations()[0];
    }
    session_.reset();
  }
  std::unique_ptr<PluginSession> session_;
};

// Cases in this suite run once for each interface. Expectations that differ between them test
// GetParam(), mostly because Win32 makes its trial read with another request and splits the last
// track.
class PlaybackThrough : public Playback, public ::testing::WithParamInterface<uint8_t> {};

std::string InterfaceName(const ::testing::TestParamInfo<uint8_t>& info) { return InterfaceNames[info.param]; }

// --- Whole tracks -----------------------------------------------------------

TEST_P(PlaybackThrough, WritesEverySectorOfTheTrackOnceAndInOrder) {
  PluginSession& s = NewSession();
  // The track played lies between two others, so reading too early or too far would show as
  // foreign sectors. Track 2 covers LBA 200 to 349.
  s.drive.InsertDisc(MakeAudioDisc({200, 150, 300}));
  ASSERT_TRUE(s.Start(DriveSettings(GetParam())));
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 200, 150));
  // 150 sectors at 75 a second are 2000 ms.
  EXPECT_EQ(s.plugin.record->GetLength(), 2000);

  // The visualisation sees every sector with its track time.
  std::vector<HostCall> vis = s.host->CallsNamed("SAAddPCMData");
  ASSERT_EQ(vis.size(), 150u);
  // Sector 75 of the track starts at 1000 ms. The last, 149, starts at 149 * 1000 / 75 = 1986.67,
  // cut to 1986.
  EXPECT_EQ(vis[75].args[3], 1000);
  EXPECT_EQ(vis[149].args[3], 1986);
  EXPECT_EQ(s.host->CountCalls("VSAAddPCMData"), 150u);
  for (const HostCall& write : s.host->CallsNamed("out.Write")) ASSERT_EQ(write.args[1], 2352);

  s.host->Stop();
  // Checked after Stop, so an end-of-track message posted a second time on the way out would be
  // counted.
  EXPECT_EQ(CountPosted(s.bench, kHostMessageEndOfTrack), 1u);
  EXPECT_FALSE(StopCommandPosted(s.bench));
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  EXPECT_EQ(s.host->CountCalls("SAVSADeInit"), 1u);
}

TEST_P(PlaybackThrough, ATrackShorterThanTheBufferIsTriedAndPlayedWithItsOwnLength) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({10, 100}));
  ASSERT_TRUE(s.Start(DriveSettings(GetParam(), 24)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 0, 10));
  RequestKind trial = GetParam() == kInterfaceCdrom ? RequestKind::RawReadIoctl : RequestKind::ReadCd;
  std::vector<RequestRecord> reads = Requests(s.drive, trial);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.front().count, 10u);
  // The stream read still offers the whole buffer of 24 sectors.
  std::vector<RequestRecord> stream = Requests(s.drive, RequestKind::ReadCd);
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(stream.back().count, 10u);
  EXPECT_EQ(stream.back().data_length, 24 * kSector);
  s.host->Stop();

  // A short track proves nothing about the buffer: the next Play tries again.
  s.drive.ResetCounts();
  s.host->ClearRecords();
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  EXPECT_EQ(s.drive.Counts().Of(trial), GetParam() == kInterfaceCdrom ? 1u : 2u);
}

TEST_P(PlaybackThrough, AnotherTrackOfTheSameDiscNeedsNoTocAndNoTrialRead) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100, 96}));
  ASSERT_TRUE(s.Start(DriveSettings(GetParam(), 24)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  s.drive.ResetCounts();
  s.host->ClearRecords();
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 100, 96));
  RequestCounts counts = s.drive.Counts();
  EXPECT_EQ(counts.read_toc + counts.toc_ioctl, 0u);
  EXPECT_EQ(counts.raw_read_ioctl, 0u);
  // Only the reader's blocks (the last track shrinks its blocks on Win32).
  EXPECT_EQ(counts.read_cd, GetParam() == kInterfaceCdrom ? 9u : 4u);
}

// Compares a short and a long track instead of asking for zero: what the reader allocates once per
// Play cancels out, and anything per block would show up ten times as often.
TEST_P(PlaybackThrough, TheReaderAllocatesNothingPerBlock) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({96, 960}));  // 4 and 40 blocks of 24 sectors
  ASSERT_TRUE(s.Start(DriveSettings(GetParam(), 24)));
  // Needs the loaded module to watch, so it comes after Start.
  AllocationCounter counter(s.plugin.module);
  ASSERT_TRUE(counter.Active());
  uint64_t allocations[2];
  for (int track : {1, 2}) {
    counter.Reset();
    ASSERT_EQ(s.host->Play(Track(track).c_str()), 0);
    ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
    // Leaves out this thread, on which Play itself runs, and is read before Stop, so it covers the
    // reader's work from its start to the end of the track.
    allocations[track - 1] = counter.OnOtherThreads();
    s.host->Stop();
    s.host->ClearRecords();
  }
  EXPECT_EQ(allocations[1], allocations[0]) << "a track ten times as long made more allocations";
}

INSTANTIATE_TEST_SUITE_P(Interfaces, PlaybackThrough, ::testing::ValuesIn(kEveryInterface), InterfaceName);

// A host whose output writes to disk says "full" through Write's result, not
// through CanWrite: the reader offers the sector again and loses nothing.
TEST_F(Playback, AnOutputThatRefusesWritesWhenFullLosesNoAudio) {
  RecordingHostOptions options;
  options.clock = OutputClock::Faster;
  options.speed = 10;
  options.disk_writer = true;
  options.buffer_bytes = 10 * kSector;
  PluginSession& s = NewSession(options);
  s.drive.InsertDisc(MakeAudioDisc({200, 150}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti, 20)));
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  EXPECT_GT(s.host->RejectedBytes(), 0u) << "the output never was full: the test proves nothing";
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 200, 150));
  s.host->Stop();
}

TEST_F(Playback, PlayAnnouncesTheStreamToTheHost) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  s.host->Stop();
  std::vector<std::string> order;
  for (const HostCall& call : s.host->Calls()) {
    std::string name = call.name;
    if (name == "out.Open" || name == "SetInfo" || name == "SAVSAInit" || name == "VSASetInfo" ||
        name == "out.SetVolume") {
      order.push_back(name);
      std::vector<intptr_t> args(call.args, call.args + call.arg_count);
      std::vector<intptr_t> expected;
      if (name == "out.Open") expected = {44100, 2, 16, 0, 0};
      if (name == "SetInfo") expected = {1411, 44, 2, 1};
      if (name == "SAVSAInit") expected = {1000, 44100};
      if (name == "VSASetInfo") expected = {44100, 2};
      if (name == "out.SetVolume") expected = {-666};
      EXPECT_EQ(args, expected) << name;
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"out.Open", "SetInfo", "SAVSAInit", "VSASetInfo", "out.SetVolume"}));
}

TEST_F(Playback, TheLastTrackOnWin32IsReadInHalvingBlocksAndAnInvalidParameterAtTheEndIsPassedOver) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100, 40}));
  // The very last sector fails with "invalid parameter", on every try.
  s.drive.AddFault(Fault::Transport(RequestKind::ReadCd, 87).At(139).Repeating());
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceCdrom, 24)));
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  // One entry per block: the retries of the failing one read the same sector.
  std::vector<uint32_t> blocks;
  uint32_t previous_lba = 0;
  for (const RequestRecord& read : Requests(s.drive, RequestKind::ReadCd)) {
    if (blocks.empty() || read.lba != previous_lba) blocks.push_back(read.count);
    previous_lba = read.lba;
  }
  EXPECT_EQ(blocks, (std::vector<uint32_t>{12, 12, 8, 4, 2, 1, 1}));
  // The passed-over last block plays what the buffer held: sector 138 again.
  std::vector<uint8_t> pcm = s.host->Pcm();
  EXPECT_TRUE(HoldsSectors(Slice(pcm, 0, 39), 100, 39));
  EXPECT_TRUE(HoldsSectors(Slice(pcm, 39, 1), 138, 1));
  EXPECT_EQ(pcm.size(), 40 * kSector);
  EXPECT_FALSE(StopCommandPosted(s.bench));
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
}

TEST_F(Playback, ADspThatDoublesTheSamplesGetsItsOutputWritten) {
  RecordingHostOptions options;
  options.dsp = DspMode::Doubling;
  PluginSession& s = NewSession(options);
  s.drive.InsertDisc(MakeAudioDisc({60}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  std::vector<HostCall> writes = s.host->CallsNamed("out.Write");
  ASSERT_EQ(writes.size(), 60u);
  for (const HostCall& write : writes) ASSERT_EQ(write.args[1], 4704);
  for (const HostCall& call : s.host->CallsNamed("dsp_dosamples"))
    ASSERT_EQ(std::vector<intptr_t>(call.args + 1, call.args + 5), (std::vector<intptr_t>{588, 16, 2, 44100}));
  // Every other frame is the original stream.
  std::vector<uint8_t> doubled = s.host->Pcm(), original;
  for (size_t i = 0; i + 8 <= doubled.size(); i += 8) {
    ASSERT_EQ(std::memcmp(&doubled[i], &doubled[i + 4], 4), 0) << i;
    original.insert(original.end(), doubled.begin() + i, doubled.begin() + i + 4);
  }
  EXPECT_TRUE(HoldsSectors(original, 0, 60));
}

// --- Seeking, pausing, stopping ------------------------------------------------

// An output that holds ten sectors and plays only when the test says so: the
// reader fills it and then waits for room in the middle of its first block.
RecordingHostOptions TenSectorOutput() {
  RecordingHostOptions options;
  // Nothing drains the output until AdvanceClock is called, so the number of writes at a given
  // point is exact and does not depend on timing.
  options.clock = OutputClock::Manual;
  options.buffer_bytes = 10 * kSector;
  return options;
}

// The writes alone do not show that the reader has come to rest. Room queries beyond the number of
// writes, 13 for ten writes, show that it is asking a full output again and again.
bool WaitForWrites(RecordingHost& host, size_t count) {
  return WaitUntil([&] { return host.CountCalls("out.Write") >= count; }) &&
         WaitUntil([&] { return host.CountCalls("out.CanWrite") >= count + 3; });
}

// Lets the manual clock run until the track has ended.
bool PlayOut(RecordingHost& host) {
  // Gives up after 2000 steps, 400 seconds of playing time, far more than the tracks here need.
  // The short wait in each step lets the reader refill the output before the clock moves on.
  for (int step = 0; step < 2000; ++step) {
    host.AdvanceClock(200);
    if (host.WaitForMessage(kHostMessageEndOfTrack, 5)) return true;
  }
  return false;
}

TEST_F(Playback, ASeekMidBlockDropsTheRestOfItAndReadsOnFromTheTarget) {
  PluginSession& s = NewSession(TenSectorOutput());
  AfterFlushSink sink;
  s.drive.InsertDisc(MakeAudioDisc({50, 600}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti, 24)));
  s.host->SetPcmSink(&sink);
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  ASSERT_TRUE(WaitForWrites(*s.host, 10));
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 50, 10));

  s.plugin.record->SetOutputTime(1500);  // sector 112 of the track
  ASSERT_TRUE(PlayOut(*s.host));
  s.host->Stop();
  s.host->SetPcmSink(nullptr);
  EXPECT_EQ(sink.flushes_, 1);
  EXPECT_TRUE(HoldsSectors(sink.pcm_, 50 + 112, 600 - 112));
  std::vector<HostCall> flushes = s.host->CallsNamed("out.Flush");
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].args[0], 1500);
  // Track times restart at the target.
  std::vector<HostCall> vis = s.host->CallsNamed("SAAddPCMData");
  ASSERT_GT(vis.size(), 10u);
  EXPECT_EQ(vis[10].args[3], 1493);  // FramesToMilliseconds(112)
  std::vector<RequestRecord> reads = Requests(s.drive, RequestKind::ReadCd);
  ASSERT_GE(reads.size(), 3u);
  EXPECT_EQ(reads[2].lba, 50u + 112);
}

// Checks every sector as the output takes it: from the track's start, and
// after each Flush from the seek's target on, one sector after the other.
// Seek times are multiples of 40 ms, three sectors each.
class SeekCheckingSink : public PcmSink {
 public:
  void OnWrite(const uint8_t* data, uint32_t length) override {
    // A length that is no multiple of a sector is reported; the loop then checks the whole sectors
    // it does contain.
    if (length % kSector != 0) Fault("a write of " + std::to_string(length) + " bytes");
    for (uint32_t at = 0; at + kSector <= length; at += kSector) {
      uint8_t expected[kSector];
      ExpectedSector(next_lba_, expected);
      if (std::memcmp(expected, data + at, kSector) != 0) {
        std::optional<uint32_t> found = IdentifySector(data + at);
        Fault("expected LBA " + std::to_string(next_lba_) + ", found " +
              (found ? "LBA " + std::to_string(*found) : "no pattern sector"));
      }
      // Counts a seek as heard once its first sector arrives. Before the first Flush the target is
      // a number no sector here has, so the start of the track is not counted.
      if (next_lba_ == target_lba_) ++seeks_heard_;
      ++next_lba_;
      ++sectors_;
    }
  }
  // 40 ms are exactly three sectors, so dividing first loses nothing: 1000 ms give 25 * 3 = 75.
  // The result is a disc LBA as well as a track position because the track starts at LBA 0.
  void OnFlush(int time_ms) override {
    target_lba_ = static_cast<uint32_t>(time_ms) / 40 * 3;
    next_lba_ = target_lba_;
    ++flushes_;
  }
  std::string first_fault_;
  int faults_ = 0;
  int flushes_ = 0;
  int seeks_heard_ = 0;  // flushes whose target's first sector arrived
  // Atomic because the test's thread polls it while the reader writes. The plain members are read
  // once Stop has returned and the sink is out of the host.
  std::atomic<uint64_t> sectors_{0};

 private:
  void Fault(const std::string& what) {
    // One misplaced sector can make all that follow it differ, so only the first text is kept,
    // while the count goes on.
    if (faults_++ == 0) first_fault_ = "after flush " + std::to_string(flushes_) + ": " + what;
  }
  uint32_t next_lba_ = 0;
  uint32_t target_lba_ = 0xFFFFFFFF;
};

// Seeks come while the reader reads and while it writes into an output that
// always has room: no sector of the old position may follow the Flush, and
// none of the target may come before it (it would be flushed away).
TEST_P(PlaybackThrough, AfterEverySeekTheOutputGetsTheTargetFromItsFirstSampleOn) {
  RecordingHostOptions options;
  // The sink checks the sectors as they come, so the host need not store the audio of thousands of
  // seeks.
  options.keep_pcm = false;
  PluginSession& s = NewSession(options);
  // The stand-in's later completion makes a thread per request: thousands of
  // them would cost seconds and prove nothing more here.
  s.bench.SetAspi(AspiSetup{});
  SeekCheckingSink sink;
  s.drive.InsertDisc(MakeAudioDisc({45000}));
  // Small blocks of 8 sectors make the reader change between reading and writing more often,
  // giving seeks more boundaries to land on.
  ASSERT_TRUE(s.Start(DriveSettings(GetParam(), 8)));
  s.host->SetPcmSink(&sink);
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  // Seeded with the interface number, so each interface has its own sequence of targets and a
  // repeated run uses the same one.
  std::mt19937 random(GetParam());
  const int seeks = 3000;
  for (int i = 0; i < seeks; ++i) {
    // At most 2999 * 40 = 119960 ms, well inside the 600 seconds of the track, so no seek ends it.
    s.plugin.record->SetOutputTime(40 * static_cast<int>(random() % 3000));
    // Let 0 to 11 sectors through, so that the next seek lands at every point
    // of a block's read and output.
    uint64_t until = sink.sectors_ + random() % 12;
    // Yields without sleeping, to react within a sector. The 200 ms bound keeps the loop from
    // hanging if the reader stops delivering.
    for (DWORD start = GetTickCount(); sink.sectors_ < until && GetTickCount() - start < 200;) SwitchToThread();
  }
  s.host->Stop();
  s.host->SetPcmSink(nullptr);
  EXPECT_EQ(sink.faults_, 0) << sink.first_fault_;
  EXPECT_EQ(sink.flushes_, seeks);
  // If most seeks overtook one another before a sector came out, the fault count of 0 would say
  // little.
  EXPECT_GT(sink.seeks_heard_, seeks / 2) << "too few seeks came while the reader was writing";
}

TEST_F(Playback, ASeekPastTheEndLetsTheOutputDrainAndEndsTheTrack) {
  PluginSession& s = NewSession(TenSectorOutput());
  s.drive.InsertDisc(MakeAudioDisc({600}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti, 24)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(WaitForWrites(*s.host, 10));
  s.drive.ResetCounts();
  s.plugin.record->SetOutputTime(60000);  // the track lasts 8 seconds
  ASSERT_TRUE(PlayOut(*s.host));
  EXPECT_EQ(s.drive.Counts().read_cd, 0u);
  EXPECT_EQ(s.host->CountCalls("out.Write"), 10u);
  std::vector<HostCall> flushes = s.host->CallsNamed("out.Flush");
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].args[0], 8000);  // the output counts from the track's end
  s.host->Stop();
}

TEST_F(Playback, PauseHoldsTheReaderUntilUnPause) {
  PluginSession& s = NewSession(TenSectorOutput());
  s.drive.InsertDisc(MakeAudioDisc({100}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti, 24)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  In_Module& plugin = *s.plugin.record;
  ASSERT_TRUE(WaitForWrites(*s.host, 10));
  plugin.Pause();
  EXPECT_EQ(plugin.IsPaused(), -1);
  s.host->AdvanceClock(5000);
  Sleep(200);
  EXPECT_EQ(s.host->CountCalls("out.Write"), 10u);
  plugin.UnPause();
  EXPECT_EQ(plugin.IsPaused(), 0);
  ASSERT_TRUE(PlayOut(*s.host));
  s.host->Stop();
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 0, 100));
  std::vector<HostCall> pauses = s.host->CallsNamed("out.Pause");
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[0].args[0], -1);
  EXPECT_EQ(pauses[1].args[0], 0);
}

TEST_F(Playback, StopWhileTheReaderWaitsForRoomEndsItAndReleasesEverything) {
  PluginSession& s = NewSession(TenSectorOutput());
  s.drive.InsertDisc(MakeAudioDisc({100}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti, 24)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(WaitForWrites(*s.host, 10));
  EXPECT_EQ(s.bench.OpenHandles('D'), 1u);
  s.host->Stop();
  // The reader ended in time: Stop itself closed the device.
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  Sleep(100);
  EXPECT_EQ(s.host->CountCalls("out.Write"), 10u);
  EXPECT_TRUE(s.bench.Posts().empty());

  // A second Stop closes the output and the visualisation again, nothing else.
  s.host->Stop();
  EXPECT_EQ(s.host->CountCalls("out.Close"), 2u);
  EXPECT_EQ(s.host->CountCalls("SAVSADeInit"), 2u);
}

TEST_F(Playback, StopDuringAFiveSecondRequestLeavesTheDeviceToTheReaderUntilTheRequestEnds) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  // The trial read is the first READ CD; the reader's first block hangs until
  // the pass-through's 5-second time-out.
  s.drive.AddFault(Fault::Delay(RequestKind::ReadCd, 8000).Nth(2));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti, 24)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(WaitForReadCd(s, 2)) << "the reader is in its long request";
  s.host->Stop();
  EXPECT_EQ(s.bench.OpenHandles('D'), 1u) << "the reader's request still uses the device";

  // The next track plays beside the reader that has not come back yet.
  s.host->ClearRecords();
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 0, 100));

  // The old reader closes its device when its request ends, and posts nothing.
  EXPECT_TRUE(WaitUntil([&] { return s.bench.OpenHandles('D') == 0; }, 10000));
  EXPECT_FALSE(StopCommandPosted(s.bench));
  EXPECT_EQ(CountPosted(s.bench, kHostMessageEndOfTrack), 1u);
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
}

// The reader's first block comes back after Stop has given up waiting for it
// (2 s), yet in time to count as read (within the 5 s pass-through time-out).
// A disc changed while a track plays ends it as a read failure does (the
// host gets its Stop command, no message), before any sample of the other
// disc; the same disc put back plays on.
TEST_P(PlaybackThrough, ADiscChangedWhileTheTrackPlaysEndsItBeforeAnySampleOfTheOtherDisc) {
  const DiscModel first = MakeAudioDisc({96, 96}, 0xD15C0001);
  for (bool same : {false, true}) {
    SCOPED_TRACE(same ? "the same disc put back" : "another disc");
    PluginSession& s = NewSession();
    s.drive.InsertDisc(first);
    // The disc changes as the third block is read: its request meets the
    // unit attention and is answered from the disc in the drive then.
    s.drive.AddFault(Fault::Change(RequestKind::ReadCd, 1, same ? first : MakeAudioDisc({300}, 0xD15C0002)).At(48));
    ASSERT_TRUE(s.Start(DriveSettings(GetParam())));
    ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
    ASSERT_TRUE(s.host->WaitForMessage(same ? kHostMessageEndOfTrack : WM_COMMAND, kWaitMs));
    s.host->Stop();
    std::vector<uint8_t> pcm = s.host->Pcm();
    if (same) {
      EXPECT_TRUE(HoldsSectors(pcm, 0, 96));
      EXPECT_FALSE(StopCommandPosted(s.bench));
    } else {
      EXPECT_TRUE(HoldsSectors(pcm, 0, 48));
      EXPECT_TRUE(StopCommandPosted(s.bench));
      EXPECT_EQ(CountPosted(s.bench, kHostMessageEndOfTrack), 0u);
    }
    EXPECT_TRUE(s.bench.MessageBoxes().empty());
  }
}

TEST_P(PlaybackThrough, AReaderThatStopGaveUpOnNeverCallsTheHostAgain) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  // The Win32 interface's trial read is the class driver's; the others' is a READ CD.
  const uint32_t first_block = GetParam() == kInterfaceCdrom ? 1 : 2;
  s.drive.AddFault(Fault::Delay(RequestKind::ReadCd, 3000).Nth(first_block));
  ASSERT_TRUE(s.Start(DriveSettings(GetParam(), 24)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(WaitForReadCd(s, first_block)) << "the reader is in its long request";
  s.host->Stop();
  s.host->ClearRecords();
  size_t posts = s.bench.Posts().size();

  // Well after the block came back and the reader let go of its device.
  Sleep(1500);
  EXPECT_TRUE(WaitUntil([&] { return s.bench.OpenHandles('D') == 0; }, 10000));
  std::vector<HostCall> calls = s.host->Calls();
  EXPECT_TRUE(calls.empty()) << calls.size() << " host calls after Stop, the first " << calls[0].name;
  EXPECT_EQ(s.bench.Posts().size(), posts);
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
}

TEST_F(Playback, AReaderInALongRequestKeepsTheModuleLoadedUntilItEnds) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  s.drive.AddFault(Fault::Delay(RequestKind::ReadCd, 8000).Nth(2));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti, 24)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(WaitForReadCd(s, 2)) << "the reader is in its long request";
  s.host->Stop();
  s.Unload();
  EXPECT_FALSE(PluginSession::ModuleGone());
  EXPECT_TRUE(PluginSession::WaitForModuleGone(10000));
}

// --- Read errors while playing ---------------------------------------------------

struct StreamFault {
  const char* name;
  uint8_t interface_value;
  Fault fault;  // on the stream read holding LBA 30 (the second block), every try
  bool ignore_errors;
  const char* message;  // start of the message shown; null: none
  bool stops;           // the host receives its Stop command (else the track plays out)
};

// One row of kStreamFaults per case: which error, whether errors are ignored, and how the track
// must end.
class StreamFaults : public Playback, public ::testing::WithParamInterface<StreamFault> {};

TEST_P(StreamFaults, EndOrPassOverAsTheErrorDemands) {
  const StreamFault& c = GetParam();
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({72, 72}));
  Fault fault = c.fault;
  s.drive.AddFault(fault.At(30).Repeating());
  ASSERT_TRUE(s.Start(DriveSettings(c.interface_value, 24, c.ignore_errors, 3)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  UINT expected = c.stops ? WM_COMMAND : kHostMessageEndOfTrack;
  ASSERT_TRUE(s.host->WaitForMessage(expected, kWaitMs));
  s.host->Stop();

  std::vector<uint8_t> pcm = s.host->Pcm();
  EXPECT_TRUE(HoldsSectors(Slice(pcm, 0, 24), 0, 24));
  if (c.stops) {
    EXPECT_EQ(pcm.size(), 24 * kSector);
    EXPECT_TRUE(StopCommandPosted(s.bench));
    EXPECT_EQ(CountPosted(s.bench, kHostMessageEndOfTrack), 0u);
  } else {
    // The passed-over block plays what the buffer held: the block before.
    EXPECT_TRUE(HoldsSectors(Slice(pcm, 24, 24), 0, 24));
    EXPECT_TRUE(HoldsSectors(Slice(pcm, 48, 24), 48, 24));
    EXPECT_EQ(pcm.size(), 72 * kSector);
    EXPECT_FALSE(StopCommandPosted(s.bench));
  }
  std::vector<RecordedMessageBox> boxes = s.bench.MessageBoxes();
  if (!c.message) {
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(c.message, 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Vantrel - Error");
    EXPECT_EQ(boxes[0].owner, s.host->MainWindow());
    EXPECT_EQ(boxes[0].style & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    EXPECT_NE(boxes[0].thread, GetCurrentThreadId()) << "shown by the reader";
  }
  // Every try of the failing block was made.
  size_t tries = 0;
  for (const RequestRecord& read : Requests(s.drive, RequestKind::ReadCd)) tries += read.lba == 24;
  EXPECT_EQ(tries, c.interface_value == kInterfaceAspi && c.fault.action != Fault::Action::CheckCondition ? 1u : 3u);
}

std::string StreamFaultName(const ::testing::TestParamInfo<StreamFault>& info) { return info.param.name; }

const StreamFault kStreamFaults[] = {
    {"SptiMediumError", kInterfaceSpti, Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05), false,
     "SPTI error.\r\nSense key: 0x3 (Medium error) Sense code: 0x11 0x5 (L-ec uncorrectable error).", true},
    {"SptiMediumErrorIgnored", kInterfaceSpti, Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05), true, nullptr, false},
    {"SptiNotReady", kInterfaceSpti, Fault::Sense(RequestKind::ReadCd, 2, 0x3A, 0), true, nullptr, true},
    {"SptiIllegalRequestIgnored", kInterfaceSpti, Fault::Sense(RequestKind::ReadCd, 5, 0x21, 0), true, "SPTI error.",
     true},
    {"SptiTransportFailureIgnored", kInterfaceSpti, Fault::Transport(RequestKind::ReadCd, 1117), true,
     "Win32 error: 0x45d", true},
    {"Win32IoError", kInterfaceCdrom, Fault::Transport(RequestKind::ReadCd, 1117), false, "Win32 error: 0x45d", true},
    {"Win32IoErrorIgnored", kInterfaceCdrom, Fault::Transport(RequestKind::ReadCd, 1117), true, nullptr, false},
    {"Win32NotReady", kInterfaceCdrom, Fault::Transport(RequestKind::ReadCd, 21), true, nullptr, true},
    {"Win32InvalidFunction", kInterfaceCdrom, Fault::Transport(RequestKind::ReadCd, 1), true, "Win32 error: 0x1", true},
    {"AspiMediumError", kInterfaceAspi, Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05), false,
     "ASPI error: 0x4 (SRB completed with error)\r\nSense key: 0x3 (Medium error)", true},
    {"AspiMediumErrorIgnored", kInterfaceAspi, Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05), true, nullptr, false},
    {"AspiNotReady", kInterfaceAspi, Fault::Sense(RequestKind::ReadCd, 2, 0x3A, 0), false, nullptr, true},
    {"AspiAborted", kInterfaceAspi, Fault::Aspi(RequestKind::ReadCd, 0x02), false, "ASPI error: 0x2 (SRB aborted)",
     true},
};

INSTANTIATE_TEST_SUITE_P(Reader, StreamFaults, ::testing::ValuesIn(kStreamFaults), StreamFaultName);

TEST_F(Playback, TheWin32MessageOfAStreamFailureSaysHere) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({72, 72}));
  s.drive.AddFault(Fault::Transport(RequestKind::ReadCd, 1117).At(30).Repeating());
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceCdrom)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(WM_COMMAND, kWaitMs));
  s.host->Stop();
  std::vector<RecordedMessageBox> boxes = s.bench.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& text = boxes[0].text;
  ASSERT_GE(text.size(), 7u);
  EXPECT_EQ(text.substr(text.size() - 7), ". Here.");
}

// --- Play's failures --------------------------------------------------------

TEST_F(Playback, NamesWithoutATrackOrADriveFailBeforeAnyDeviceAccess) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti)));
  EXPECT_EQ(s.host->Play("D:\\Track.cda"), -1);
  EXPECT_EQ(s.host->Play("F:\\Track01.cda"), -2);
  EXPECT_TRUE(s.bench.Opens().empty());
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
  RequestCounts counts = s.drive.Counts();
  EXPECT_EQ(counts.Reads() + counts.read_toc + counts.toc_ioctl, 0u);
}

TEST_P(PlaybackThrough, ATrackBeyondTheLastOrADataTrackFailsQuietlyWithTheDeviceClosed) {
  PluginSession& s = NewSession();
  // Two audio tracks and a data track, which makes track 3 exist without being playable and track
  // 9 not exist at all.
  s.drive.InsertDisc(MakeEnhancedDisc({100, 100}, 500));
  ASSERT_TRUE(s.Start(DriveSettings(GetParam())));
  // A track that is not in the TOC gives -1, while the data track below gives -2. Both need the
  // TOC, so the device is opened and has to be closed again.
  EXPECT_EQ(s.host->Play(Track(9).c_str()), -1);
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  EXPECT_EQ(s.host->Play(Track(3).c_str()), -2);  // the data track
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  EXPECT_EQ(s.host->Play(Track(300).c_str()), -1);
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
  EXPECT_EQ(s.host->CountCalls("out.Open"), 0u);
  EXPECT_EQ(s.drive.Counts().Reads(), 0u);
}

TEST_F(Playback, AnOutputThatDoesNotOpenStopsThePlay) {
  RecordingHostOptions options;
  options.open_result = -1;
  PluginSession& s = NewSession(options);
  s.drive.InsertDisc(MakeAudioDisc({100}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti)));
  EXPECT_EQ(s.host->Play(Track(1).c_str()), -2);
  EXPECT_EQ(s.host->CountCalls("out.Close"), 1u);
  EXPECT_EQ(s.host->CountCalls("SAVSADeInit"), 1u);
  EXPECT_EQ(s.host->CountCalls("SAVSAInit"), 0u);
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  Sleep(50);
  EXPECT_TRUE(s.bench.Posts().empty());
  EXPECT_EQ(s.drive.Counts().read_cd, 1u) << "only the trial read";
}

// One way for Play to fail before the output is opened, made by drive faults, by the ASPI
// library's state, or both.
struct SetupFault {
  const char* name;
  uint8_t interface_value;
  std::vector<Fault> faults;
  AspiSetup aspi;
  const char* message;  // the whole text, or its start when it ends with "*"
};

// Without a number of adapters the field stays unset; 0 makes a library that loads but has no
// devices.
AspiSetup AspiWith(AspiLibrary library, std::optional<uint8_t> adapters = std::nullopt) {
  AspiSetup setup;
  setup.library = library;
  setup.reported_adapters = adapters;
  return setup;
}

// The counterpart of StreamFaults for errors met inside Play, before a reader exists. Errors are
// not ignored, so no other interface is tried.
class SetupFaults : public Playback, public ::testing::WithParamInterface<SetupFault> {};

TEST_P(SetupFaults, ShowOneMessageAndLeaveNothingOpen) {
  const SetupFault& c = GetParam();
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  for (const Fault& fault : c.faults) s.drive.AddFault(fault);
  // Replaces the ASPI setup that NewSession made, and has to come before Start.
  s.bench.SetAspi(c.aspi);
  ASSERT_TRUE(s.Start(DriveSettings(c.interface_value)));
  EXPECT_EQ(s.host->Play(Track(1).c_str()), -2);
  std::vector<RecordedMessageBox> boxes = s.bench.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  std::string expected = c.message;
  // A closing "*" turns the comparison into a prefix test without the star; any other text must
  // match to its last character.
  if (!expected.empty() && expected.back() == '*')
    EXPECT_EQ(boxes[0].text.rfind(expected.substr(0, expected.size() - 1), 0), 0u) << boxes[0].text;
  else
    EXPECT_EQ(boxes[0].text, expected);
  EXPECT_EQ(boxes[0].caption, "Vantrel - Error");
  EXPECT_EQ(boxes[0].owner, s.host->MainWindow());
  // The whole style is compared here, so an added flag or button would fail, unlike the masked
  // test in StreamFaults.
  EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  EXPECT_EQ(s.host->CountCalls("out.Open"), 0u);
}

const SetupFault kSetupFaults[] = {
    {"SptiTocFails",
     kInterfaceSpti,
     {Fault::Transport(RequestKind::ReadToc, 1117).Repeating()},
     {},
     "Win32 error: 0x45d*"},
    {"SptiTrialReadFails",
     kInterfaceSpti,
     {Fault::Transport(RequestKind::ReadCd, 23).Repeating()},
     {},
     "Win32 error: 0x17*"},
    {"SptiTrialReadRefused",
     kInterfaceSpti,
     {Fault::Sense(RequestKind::ReadCd, 5, 0x24, 0).Repeating()},
     {},
     "Your device or driver does not support SPTI RAW_READ command.\r\n"
     "Sense key: 0x5 (Illegal request) Sense code: 0x24 0x0 (Invalid field in cdb)."},
    {"SptiTrialReadMediumError",
     kInterfaceSpti,
     {Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05).Repeating()},
     {},
     "SPTI error.\r\nSense key: 0x3 (Medium error) Sense code: 0x11 0x5 (L-ec uncorrectable error)."},
    {"Win32TocFails",
     kInterfaceCdrom,
     {Fault::Transport(RequestKind::TocIoctl, 23).Repeating()},
     {},
     "Win32 error: 0x17*"},
    {"AspiMissing", kInterfaceAspi, {}, AspiWith(AspiLibrary::Missing), "ASPI failed to init."},
    {"AspiWithoutDevices", kInterfaceAspi, {}, AspiWith(AspiLibrary::StandIn, 0), "No ASPI device found."},
    {"AspiTocFails",
     kInterfaceAspi,
     {Fault::Aspi(RequestKind::ReadToc, 0x82).Repeating()},
     {},
     "ASPI error: 0x82 (SCSI device not installed)\r\n"
     "Sense key: 0x0 (No sense) Sense code: 0x0 0x0 (No additional sense information)."},
    {"AspiTrialReadRefused",
     kInterfaceAspi,
     {Fault::Sense(RequestKind::ReadCd, 5, 0x24, 0).Repeating()},
     {},
     "Your device or driver does not support ASPI RAW_READ command.\r\n"
     "Sense key: 0x5 (Illegal request) Sense code: 0x24 0x0 (Invalid field in cdb)."},
    {"AspiTrialReadMediumError",
     kInterfaceAspi,
     {Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05).Repeating()},
     {},
     "ASPI error: 0x4 (SRB completed with error)\r\n"
     "Sense key: 0x3 (Medium error) Sense code: 0x11 0x5 (L-ec uncorrectable error)."},
};

std::string SetupFaultName(const ::testing::TestParamInfo<SetupFault>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Play, SetupFaults, ::testing::ValuesIn(kSetupFaults), SetupFaultName);

// Has the signature of CreateFileA, as it is called in its place. The last error is set as the
// real function would set it on a refusal.
HANDLE WINAPI RefuseToOpen(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

TEST_F(Playback, ADeviceThatDoesNotOpenIsReported) {
  for (uint8_t interface_value : {kInterfaceSpti, kInterfaceCdrom}) {
    PluginSession& s = NewSession();
    s.drive.InsertDisc(MakeAudioDisc({100}));
    ASSERT_TRUE(s.Start(DriveSettings(interface_value)));
    std::vector<PatchedImport> patched =
        RedirectImport(s.plugin.module, "CreateFileA", reinterpret_cast<void*>(&RefuseToOpen));
    EXPECT_EQ(s.host->Play(Track(1).c_str()), -2);
    RestoreImports(patched);
    std::vector<RecordedMessageBox> boxes = s.bench.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to open device. Probably your system does not support Win32 driver calls.");
  }
}

TEST_F(Playback, ATocThatListsMoreThan99TracksFailsLikeAFailedTocRead) {
  PluginSession& s = NewSession();
  DiscModel disc = MakeAudioDisc({100});
  TDiscTOC toc{};
  uint32_t length = BuildTocResponse(disc, true, 1, toc);
  toc.LastTrack = 120;
  disc.raw_toc = std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&toc), reinterpret_cast<uint8_t*>(&toc) + length);
  s.drive.InsertDisc(disc);
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti)));
  EXPECT_EQ(s.host->Play(Track(100).c_str()), -2);
  std::vector<RecordedMessageBox> boxes = s.bench.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Win32 error: 0xd", 0), 0u) << boxes[0].text;
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  EXPECT_EQ(s.drive.Counts().Reads(), 0u);
}

TEST_F(Playback, ADiscWithoutASerialHasItsTocReadAtEveryPlay) {
  // 0 stands for "no TOC", so it can never prove that the TOC is current.
  PluginSession& s = NewSession();
  s.drive.SetRaisesUnitAttention(false);  // counts TOC requests exactly
  s.drive.InsertDisc(MakeAudioDisc({100, 50}, 0));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti)));
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  s.host->Stop();
  s.drive.InsertDisc(MakeAudioDisc({30, 60}, 0));
  s.host->ClearRecords();
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  EXPECT_EQ(s.drive.Counts().read_toc, 2u);
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 30, 60));
}

TEST_F(Playback, HandEditedValuesThatTheDialogCannotSet) {
  {
    // No sectors per read: one at a time.
    PluginSession& s = NewSession();
    s.drive.InsertDisc(MakeAudioDisc({30}));
    ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti, 0)));
    ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
    ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
    s.host->Stop();
    EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 0, 30));
  }
  {
    // An interface and a read command the dialog does not offer load as the
    // keys' defaults, SPTI and READ CD: the drive keeps playing.
    PluginSession& s = NewSession();
    s.drive.InsertDisc(MakeAudioDisc({30}));
    ASSERT_TRUE(s.Start(DriveSettings(7, 24, false, 2, 2)));
    ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
    ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
    s.host->Stop();
    EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 0, 30));
    EXPECT_GT(s.drive.Counts().read_cd, 0u);
    EXPECT_EQ(s.drive.Counts().read_cdda, 0u);
  }
}

TEST_F(Playback, TransportCallbacksHandTheHostsValuesToTheOutput) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({30}));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti)));
  In_Module& plugin = *s.plugin.record;
  EXPECT_EQ(plugin.GetLength(), 0) << "before any Play";
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  plugin.SetVolume(128);
  plugin.SetPan(-20);
  EXPECT_EQ(plugin.GetOutputTime(), s.host->Output().GetOutputTime());
  EXPECT_EQ(plugin.GetLength(), 400);
  s.host->Stop();
  std::vector<HostCall> volume = s.host->CallsNamed("out.SetVolume");
  ASSERT_EQ(volume.size(), 2u);
  EXPECT_EQ(volume[1].args[0], 128);
  std::vector<HostCall> pan = s.host->CallsNamed("out.SetPan");
  ASSERT_EQ(pan.size(), 1u);
  EXPECT_EQ(pan[0].args[0], -20);
}

// --- Falling back to the next interface -------------------------------------------

TEST_F(Playback, WhenAspiFailsAndSptiWorksPlaybackStartsOnSptiAndTheDriveKeepsIt) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  s.bench.SetAspi(AspiWith(AspiLibrary::Missing));
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceAspi, 24, true)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 0, 100));
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
  EXPECT_GT(s.drive.Counts().read_toc, 0u) << "the TOC was read through SPTI";
  s.Quit();
  EXPECT_EQ(SavedSetting("InterfaceOf"), "1");
}

TEST_F(Playback, WhenOnlyTheThirdInterfaceWorksPlaybackStartsButTheSettingStays) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  s.bench.SetAspi(AspiWith(AspiLibrary::Missing));
  // SPTI reads with READ CD-DA, which this drive refuses; the Win32 interface
  // always streams with READ CD.
  s.drive.AddFault(Fault::Sense(RequestKind::ReadCdda, 5, 0x20, 0).Repeating());
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceAspi, 24, true, 2, 1)));
  ASSERT_EQ(s.host->Play(Track(1).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 0, 100));
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
  EXPECT_EQ(s.drive.Counts().toc_ioctl, 1u);
  s.Quit();
  EXPECT_EQ(SavedSetting("InterfaceOf"), "0");
}

TEST_F(Playback, WhenEveryInterfaceFailsWithErrorsIgnoredNothingIsShownAndNothingStaysOpen) {
  PluginSession& s = NewSession();
  s.drive.InsertDisc(MakeAudioDisc({100}));
  s.bench.SetAspi(AspiWith(AspiLibrary::Missing));
  s.drive.AddFault(Fault::Transport(RequestKind::ReadToc, 1117).Repeating());
  s.drive.AddFault(Fault::Transport(RequestKind::TocIoctl, 1117).Repeating());
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceAspi, 24, true)));
  EXPECT_EQ(s.host->Play(Track(1).c_str()), -2);
  EXPECT_TRUE(s.bench.MessageBoxes().empty());
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  RequestCounts counts = s.drive.Counts();
  EXPECT_EQ(counts.read_toc, 1u);
  EXPECT_EQ(counts.toc_ioctl, 1u);
  EXPECT_EQ(s.host->CountCalls("out.Open"), 0u);
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
