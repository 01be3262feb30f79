// The recording host on its own: its output module's clock, buffer, pause and
// flush, what it records, and its quirks, through direct calls.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "win32/recording_host.h"

namespace {

// Drives the recording host's output module and its plug-in-side hooks directly, and checks the
// audio, calls, messages and contract violations it records. The audio is 16-bit stereo at 44100
// Hz, so 75 sectors of 2352 bytes make exactly one second. Most timing checks use a manual clock,
// which moves when AdvanceClock is called, so they can expect exact byte counts and times. Output
// calls come after Open, and plug-in calls come after Attach has filled the module's host fields.
// Violations add up within a host until ClearRecords, so their expected counts are running totals.
constexpr int kSector = 2352;
constexpr uint32_t kSecond = 44100 * 4;

// The default buffer of 176400 bytes holds one second, so bytes of room convert easily to
// milliseconds: 1764 bytes are 10 ms.
RecordingHostOptions ManualClock(uint32_t buffer_bytes = kSecond) {
  RecordingHostOptions options;
  options.clock = OutputClock::Manual;
  options.buffer_bytes = buffer_bytes;
  return options;
}

// A sector is filled with one byte value, and the next sector with the value after it, so a test
// can tell from a single byte which sector it came from. The result of Write is ignored, and the
// room is not asked for beforehand, which lets a test overfill the buffer on purpose.
void WriteSectors(Out_Module& out, int count, uint8_t first_value = 0) {
  std::vector<char> sector(kSector);
  for (int i = 0; i < count; ++i) {
    std::memset(sector.data(), first_value + i, sector.size());
    out.Write(sector.data(), kSector);
  }
}

TEST(RecordingHost, BufferDrainsWithTheClockAndNeverRunsAhead) {
  RecordingHost host(ManualClock());
  Out_Module& out = host.Output();
  // Open answers 1000, which is how many milliseconds the 176400-byte buffer lasts in this format.
  EXPECT_EQ(out.Open(44100, 2, 16, 0, 0), 1000);
  EXPECT_EQ(out.CanWrite(), static_cast<int>(kSecond));
  EXPECT_EQ(out.IsPlaying(), 0);

  WriteSectors(out, 10);  // 23520 bytes, 133 ms
  EXPECT_EQ(out.CanWrite(), static_cast<int>(kSecond) - 10 * kSector);
  EXPECT_EQ(out.IsPlaying(), 1);
  EXPECT_EQ(out.GetOutputTime(), 0);

  host.AdvanceClock(100);  // 17640 bytes played
  EXPECT_EQ(out.GetOutputTime(), 100);
  EXPECT_EQ(out.CanWrite(), static_cast<int>(kSecond) - 10 * kSector + 100 * 1764 / 10);
  EXPECT_EQ(out.IsPlaying(), 1);

  // Playing stops when the buffer runs dry; later audio is not played early.
  host.AdvanceClock(1000);
  EXPECT_EQ(out.IsPlaying(), 0);
  // The clock was moved 1100 ms in all, but the 23520 bytes written last 133 ms, so the output
  // time stops at 133. Integer division drops the remaining third.
  EXPECT_EQ(out.GetOutputTime(), 10 * kSector * 1000 / static_cast<int>(kSecond));
  WriteSectors(out, 1);
  // The time spent idle gives no credit: the new sector takes up its full 2352 bytes instead of
  // counting as already played.
  EXPECT_EQ(out.CanWrite(), static_cast<int>(kSecond) - kSector);

  out.Close();
  EXPECT_EQ(out.CanWrite(), 0);
  EXPECT_EQ(out.IsPlaying(), 0);
  EXPECT_TRUE(host.Violations().empty());
}

// The 20 sectors last about 266 ms. That outlasts the 100 ms played before the flush and the 200
// ms after it, so the times expected here are never cut short by an empty buffer.
TEST(RecordingHost, PauseHoldsTheClockAndFlushRestartsItAtTheGivenTime) {
  RecordingHost host(ManualClock());
  Out_Module& out = host.Output();
  out.Open(44100, 2, 16, 0, 0);
  WriteSectors(out, 20);
  host.AdvanceClock(50);

  EXPECT_EQ(out.Pause(-1), 0);
  int room = out.CanWrite();
  host.AdvanceClock(500);
  EXPECT_EQ(out.CanWrite(), room) << "nothing plays while paused";
  EXPECT_EQ(out.GetOutputTime(), 50);
  // Paused audio that is still buffered counts as playing, so a plug-in that waits for IsPlaying
  // to become 0 does not take a pause for the end of the track.
  EXPECT_EQ(out.IsPlaying(), 1);
  EXPECT_EQ(out.Pause(0), 1) << "Pause answers the previous state";
  host.AdvanceClock(50);
  EXPECT_EQ(out.GetOutputTime(), 100);

  out.Flush(30000);
  // Flush throws away what was buffered, which frees the whole buffer, and makes its argument the
  // new base time. Playing 200 ms from 30000 therefore gives 30200.
  EXPECT_EQ(out.CanWrite(), static_cast<int>(kSecond));
  EXPECT_EQ(out.IsPlaying(), 0);
  EXPECT_EQ(out.GetOutputTime(), 30000);
  WriteSectors(out, 20);
  host.AdvanceClock(200);
  EXPECT_EQ(out.GetOutputTime(), 30200);

  // A new Open starts a fresh, unpaused stream at time 0.
  out.Pause(-1);
  // The stream is paused just before this second Open. If the pause were carried over, the output
  // time would stay at 0 instead of reaching 10.
  out.Open(44100, 2, 16, 0, 0);
  WriteSectors(out, 1);
  host.AdvanceClock(10);
  EXPECT_EQ(out.GetOutputTime(), 10);
}

TEST(RecordingHost, InstantAndFasterClocks) {
  {
    RecordingHostOptions options;
    options.clock = OutputClock::Instant;
    RecordingHost host(options);
    Out_Module& out = host.Output();
    out.Open(44100, 2, 16, 0, 0);
    WriteSectors(out, 75);
    EXPECT_EQ(out.IsPlaying(), 0);
    // With the instant clock a full second of audio leaves no trace in the buffer, yet it still
    // moves the output time by 1000 ms.
    EXPECT_EQ(out.CanWrite(), static_cast<int>(kSecond));
    EXPECT_EQ(out.GetOutputTime(), 1000);
  }
  {
    RecordingHostOptions options;
    options.clock = OutputClock::Faster;
    options.speed = 1000;
    RecordingHost host(options);
    Out_Module& out = host.Output();
    out.Open(44100, 2, 16, 0, 0);
    WriteSectors(out, 75);  // one second of audio, a millisecond at this speed
    // The faster clock runs in real time, so the loop polls it. The limit of ten seconds turns a
    // stuck clock into a failed check instead of a hang, and the unsigned subtraction stays right
    // when the tick count wraps.
    DWORD start = GetTickCount();
    while (out.IsPlaying() && GetTickCount() - start < 10000) Sleep(1);
    EXPECT_EQ(out.IsPlaying(), 0) << "the clock never moved";
    EXPECT_EQ(out.GetOutputTime(), 1000);
  }
}

TEST(RecordingHost, RecordsCallsPcmAndContractViolations) {
  // The buffer holds four sectors and the clock is never advanced, so the three sectors from the
  // writer thread leave room for exactly one more.
  RecordingHost host(ManualClock(4 * kSector));
  Out_Module& out = host.Output();
  out.Open(44100, 2, 16, 0, 0);
  DWORD writer_thread = 0;
  // Writing from another thread shows that a call is recorded with the thread that made it. The
  // join below must come first, both for writer_thread and for the complete record.
  std::thread writer([&] {
    writer_thread = GetCurrentThreadId();
    WriteSectors(out, 3, 7);
  });
  writer.join();

  std::vector<uint8_t> pcm = host.Pcm();
  ASSERT_EQ(pcm.size(), 3u * kSector);
  EXPECT_EQ(pcm[0], 7);
  EXPECT_EQ(pcm[kSector], 8);
  EXPECT_EQ(pcm[3 * kSector - 1], 9);
  std::vector<HostCall> writes = host.CallsNamed("out.Write");
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].args[1], kSector);
  EXPECT_EQ(writes[0].thread_id, writer_thread);
  std::vector<HostCall> opens = host.CallsNamed("out.Open");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].arg_count, 5);
  EXPECT_EQ(opens[0].thread_id, host.HostThreadId());
  EXPECT_TRUE(host.Violations().empty());

  // Writing more than CanWrite allowed, and members the plug-in must leave alone.
  WriteSectors(out, 2);
  out.GetWrittenTime();
  out.Init();
  // The first of the two sectors fills the last free place and the second is one too many. That
  // violation, GetWrittenTime and Init make three.
  EXPECT_EQ(host.Violations().size(), 3u);
  host.ClearRecords();
  EXPECT_TRUE(host.Calls().empty());
  EXPECT_TRUE(host.Pcm().empty());
  EXPECT_TRUE(host.Violations().empty());
}

TEST(RecordingHost, OpenCanBeMadeToFail) {
  RecordingHostOptions options;
  options.open_result = -1;
  RecordingHost host(options);
  EXPECT_EQ(host.Output().Open(44100, 2, 16, 0, 0), -1);
  EXPECT_EQ(host.Output().CanWrite(), 0);
}

// In this mode CanWrite reports at least a megabyte, although the buffer holds two sectors, and
// Write answers 1 for a block it refuses. Refused bytes are counted but not added to the recorded
// audio. Since CanWrite had promised room, the refused write is no violation.
TEST(RecordingHost, DiskWriterLiesAboutRoomAndRejectsWhenFull) {
  RecordingHostOptions options = ManualClock(2 * kSector);
  options.disk_writer = true;
  RecordingHost host(options);
  Out_Module& out = host.Output();
  out.Open(44100, 2, 16, 0, 0);
  std::vector<char> sector(kSector, 1);
  EXPECT_EQ(out.Write(sector.data(), kSector), 0);
  EXPECT_EQ(out.Write(sector.data(), kSector), 0);
  EXPECT_EQ(out.Write(sector.data(), kSector), 1);
  EXPECT_GE(out.CanWrite(), 1 << 20);
  EXPECT_EQ(out.IsPlaying(), 0);
  EXPECT_EQ(host.RejectedBytes(), static_cast<uint64_t>(kSector));
  EXPECT_EQ(host.Pcm().size(), 2u * kSector);
  // Twenty milliseconds play 3528 of the 4704 buffered bytes, more than the 2352 that the next
  // sector needs.
  host.AdvanceClock(20);
  EXPECT_EQ(out.Write(sector.data(), kSector), 0) << "room again once the clock drained it";
  EXPECT_TRUE(host.Violations().empty());
}

// A plug-in stand-in for the host-side calls: it keeps what it was given.
const char* g_info_name = "unset";
size_t g_title_length = 0;
// Writes g_title_length characters and a terminator without looking at the size of the buffer,
// which is how a plug-in with an overlong title behaves. The name is kept even when it is null,
// and "unset" tells that apart from never having been called.
void HOST_CALL FakeGetFileInfo(const char* file, char* title, int* length_ms) {
  g_info_name = file;
  std::memset(title, 'T', g_title_length);
  title[g_title_length] = '\0';
  *length_ms = 1013;
}
int HOST_CALL FakePlay(const char*) { return 0; }
// Counts for the whole process and is not reset, so the expected 1 relies on a single test
// starting the plug-in.
int g_init_calls = 0;
void HOST_CALL FakeInit() { ++g_init_calls; }

TEST(RecordingHost, AttachFillsTheHostFieldsAndHostSideCallsFollowTheQuirks) {
  RecordingHostOptions options;
  options.null_name_while_playing = true;
  options.output_init_after_plugin = true;
  RecordingHost host(options);
  // The module starts zeroed, so a pointer that is not null after Attach must have been set by the
  // host.
  In_Module module{};
  module.GetFileInfo = FakeGetFileInfo;
  module.Play = FakePlay;
  module.Init = FakeInit;
  host.Attach(module);
  EXPECT_EQ(module.hMainWindow, host.MainWindow());
  EXPECT_NE(module.hMainWindow, nullptr);
  EXPECT_EQ(module.outMod, &host.Output());
  ASSERT_NE(module.SAAddPCMData, nullptr);
  ASSERT_NE(module.dsp_dosamples, nullptr);
  ASSERT_NE(module.SetInfo, nullptr);

  // The output's own Init runs after the plug-in's: using it earlier is recorded.
  module.outMod->CanWrite();
  // This is the first entry of a running total. StartPlugin then runs both Inits, so the same call
  // adds nothing, the two visualization calls raise the total to three, and the overlong title
  // makes it four.
  EXPECT_EQ(host.Violations().size(), 1u);
  host.StartPlugin();
  EXPECT_EQ(g_init_calls, 1);
  module.outMod->CanWrite();
  EXPECT_EQ(host.Violations().size(), 1u);

  module.SAGetMode();
  module.VSAAdd(nullptr, 0);
  EXPECT_EQ(host.Violations().size(), 3u);

  EXPECT_EQ(host.Play("D:\\Track03.cda"), 0);
  std::string title;
  int length = 0;
  g_title_length = 10;
  host.PlayingTrackInfo(title, length);
  EXPECT_EQ(g_info_name, nullptr);
  EXPECT_EQ(title, "TTTTTTTTTT");
  EXPECT_EQ(length, 1013);
  // The null name belongs to questions about the playing track. Asking about a named file still
  // passes its name, even while another one plays.
  host.TrackInfo("D:\\Track04.cda", title, length);
  EXPECT_STREQ(g_info_name, "D:\\Track04.cda");

  g_title_length = 2050;  // past the player's 2048-byte buffer
  host.TrackInfo("D:\\Track04.cda", title, length);
  EXPECT_EQ(host.Violations().size(), 4u);
  // The title comes back cut to what a 2048-byte buffer holds beside its terminator.
  EXPECT_EQ(title.size(), 2047u);
}

TEST(RecordingHost, DspDoublingRepeatsEveryFrame) {
  RecordingHostOptions options;
  options.dsp = DspMode::Doubling;
  RecordingHost host(options);
  In_Module module{};
  host.Attach(module);
  EXPECT_EQ(module.dsp_isactive(), 1);
  // The frames are doubled in place, so the buffer needs room for twice the 588 stereo frames
  // passed in: 2352 samples, of which the first 1176 are input.
  std::vector<short> samples(588 * 2 * 2, 0);
  for (int i = 0; i < 588 * 2; ++i) samples[i] = static_cast<short>(i);
  ASSERT_EQ(module.dsp_dosamples(samples.data(), 588, 16, 2, 44100), 1176);
  for (int frame = 0; frame < 588; ++frame) {
    for (int copy = 0; copy < 2; ++copy) {
      // The input is a ramp, so input frame 3 holds 6 and 7. It must appear as output frames 6 and
      // 7, which are samples 12 to 15.
      ASSERT_EQ(samples[(2 * frame + copy) * 2], 2 * frame) << frame;
      ASSERT_EQ(samples[(2 * frame + copy) * 2 + 1], 2 * frame + 1) << frame;
    }
  }
  std::vector<HostCall> calls = host.CallsNamed("dsp_dosamples");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[1], 588);
  EXPECT_EQ(calls[0].args[4], 44100);
}

TEST(RecordingHost, RecordsMessagesPostedFromAnyThread) {
  RecordingHost host;
  HWND window = host.MainWindow();
  ASSERT_NE(window, nullptr);
  // With nothing posted, the wait has to give up after its timeout and return false.
  EXPECT_FALSE(host.WaitForMessage(kHostMessageEndOfTrack, 50));
  std::thread poster([&] {
    Sleep(50);
    PostMessageA(window, WM_COMMAND, kHostCommandStop, 0);
    PostMessageA(window, kHostMessageEndOfTrack, 0, 0);
  });
  // One thread posts both messages, and they arrive in that order. Once the end-of-track message
  // has been seen, the command before it has been recorded too.
  EXPECT_TRUE(host.WaitForMessage(kHostMessageEndOfTrack, 10000));
  poster.join();
  std::vector<PostedMessage> messages = host.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(messages[0].wparam, kHostCommandStop);
  EXPECT_EQ(messages[1].window, window);

  RecordingHostOptions options;
  options.no_main_window = true;
  RecordingHost windowless(options);
  EXPECT_EQ(windowless.MainWindow(), nullptr);
}

}  // namespace
