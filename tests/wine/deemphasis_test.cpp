// Playback of pre-emphasised tracks through the shipped DLL: a disc image of
// noise whose first track carries the pre-emphasis flag (FLAGS PRE), played
// from the bench's virtual drive into the recording host. What the output
// gets is compared with the de-emphasis filter run over the disc's samples,
// and its measured response with the analogue curve.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio_response.h"
#include "cue_image.h"
#include "playback/deemphasis.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr uint32_t kSector = 2352;
constexpr uint32_t kTrackSectors = 300;
constexpr DWORD kWaitMs = 20000;

// Track 1 pre-emphasised, track 2 not; both noise.
class DeEmphasisPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    noise_ = new std::vector<uint8_t>(NoiseSectors(2 * kTrackSectors, 19));
    DiscModel layout = MakeAudioDisc({kTrackSectors, kTrackSectors});
    layout.tracks[0].control = kControlPreEmphasis;
    std::string error;
    ASSERT_TRUE(WriteCueImageOfAudio(layout, *noise_, ProgramDirectory(), "noise", error)) << error;
  }
  static void TearDownTestSuite() { delete noise_; }

  // A fresh plug-in over the image, the drive read through SPTI in blocks of
  // 8 sectors, with these settings besides.
  PluginSession& Start(const SettingsList& extra, const RecordingHostOptions& options = {}) {
    session_.reset();  // one bench at a time
    session_ = std::make_unique<PluginSession>();
    session_->host_options = options;
    DiscModel disc;
    std::string error;
    EXPECT_TRUE(LoadCueImage(ProgramDirectory() + "noise.cue", disc, error)) << error;
    session_->drive.InsertDisc(disc);
    SettingsList settings = {{"UseCDDB", "0"}, {"InterfaceOfD:\\", "1"}, {"BufferSizeOfD:\\", "8"}};
    settings.insert(settings.end(), extra.begin(), extra.end());
    EXPECT_TRUE(session_->Start(settings));
    return *session_;
  }
  void TearDown() override {
    if (session_ && session_->host) {
      EXPECT_TRUE(session_->host->Violations().empty()) << session_->host->Violations()[0];
    }
    session_.reset();
  }

  // The disc's samples of sectors first .. first + count - 1.
  static std::vector<uint8_t> DiscSectors(uint32_t first, uint32_t count) {
    return std::vector<uint8_t>(noise_->begin() + size_t{first} * kSector,
                                noise_->begin() + size_t{first + count} * kSector);
  }
  // Those samples through a filter fresh at the first.
  static std::vector<uint8_t> FilteredFrom(uint32_t first, uint32_t count) {
    std::vector<uint8_t> pcm = DiscSectors(first, count);
    TDeEmphasis filter;
    filter.Filter(pcm.data(), pcm.data(), pcm.size() / 4);
    return pcm;
  }

  static std::vector<uint8_t>* noise_;
  std::unique_ptr<PluginSession> session_;
};

std::vector<uint8_t>* DeEmphasisPlayback::noise_ = nullptr;

TEST_F(DeEmphasisPlayback, OnlyAPreEmphasisedTrackWithTheSettingOnIsFilteredAndOthersStayByteExact) {
  struct Case {
    const char* what;
    int track;
    SettingsList settings;
    bool filtered;
  } cases[] = {
      {"flagged track, default settings", 1, {}, true},
      {"flagged track, setting off", 1, {{"DeEmphasis", "0"}}, false},
      {"plain track, setting on", 2, {{"DeEmphasis", "1"}}, false},
      {"plain track, setting off", 2, {{"DeEmphasis", "0"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginSession& s = Start(c.settings);
    std::string name = "D:\\Track0" + std::to_string(c.track) + ".cda";
    ASSERT_EQ(s.host->Play(name.c_str()), 0);
    ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
    s.host->Stop();
    std::vector<uint8_t> pcm = s.host->Pcm();
    uint32_t first = (c.track - 1) * kTrackSectors;
    std::vector<uint8_t> disc = DiscSectors(first, kTrackSectors);
    if (!c.filtered) {
      EXPECT_TRUE(pcm == disc) << "the disc's samples, byte for byte";
      continue;
    }
    // One filter over the whole track: its state runs on across the blocks.
    EXPECT_TRUE(pcm == FilteredFrom(first, kTrackSectors));
    ASSERT_EQ(pcm.size(), disc.size());
    for (double hz : {20.0, 100.0, 1000.0, 3183.0, 5000.0, 8000.0, 10610.0, 12000.0, 14000.0, 16000.0})
      for (int channel : {0, 1})
        EXPECT_NEAR(MeasuredGainDb(disc.data(), pcm.data(), pcm.size() / 4, channel, hz), DeEmphasisCurveDb(hz), 0.1)
            << hz << " Hz, channel " << channel;
  }
}

// Keeps what the output receives after its last Flush.
class AfterFlushSink : public PcmSink {
 public:
  void OnWrite(const uint8_t* data, uint32_t length) override { pcm.insert(pcm.end(), data, data + length); }
  void OnFlush(int) override { pcm.clear(); }
  std::vector<uint8_t> pcm;
};

TEST_F(DeEmphasisPlayback, AfterASeekTheFilterStartsAfreshAtTheTarget) {
  // An output that holds ten sectors and plays only when the test lets it:
  // the reader is inside its second block when the seek comes.
  RecordingHostOptions options;
  options.clock = OutputClock::Manual;
  options.buffer_bytes = 10 * kSector;
  PluginSession& s = Start({}, options);
  AfterFlushSink sink;
  s.host->SetPcmSink(&sink);
  ASSERT_EQ(s.host->Play("D:\\Track01.cda"), 0);
  for (DWORD waited = 0; s.host->CountCalls("out.Write") < 10 && waited < kWaitMs; waited += 5) Sleep(5);
  EXPECT_TRUE(s.host->Pcm() == FilteredFrom(0, 10));

  s.plugin.record->SetOutputTime(1500);  // sector 112
  bool ended = false;
  for (int step = 0; step < 2000 && !ended; ++step) {
    s.host->AdvanceClock(200);
    ended = s.host->WaitForMessage(kHostMessageEndOfTrack, 5);
  }
  ASSERT_TRUE(ended);
  s.host->Stop();
  s.host->SetPcmSink(nullptr);
  EXPECT_TRUE(sink.pcm == FilteredFrom(112, kTrackSectors - 112));
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
