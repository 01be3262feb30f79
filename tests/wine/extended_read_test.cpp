// The extended read through the shipped DLL, as a player's converter or
// ripper uses it beside the recording host: the five exports against the
// bench's virtual drive D on each interface. The disc's sectors name their
// own LBA, so a missing, repeated, shifted or altered sector is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/read_options.h"
#include "device/toc.h"
#include "every_interface.h"
#include "host_api/host_records.h"
#include "sector_pattern.h"
#include "sector_stream_check.h"
#include "win32/allocation_counter.h"
#include "win32/extended_read_client.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy_tests.h"

namespace {

constexpr uint32_t kSector = 2352;
constexpr DWORD kWaitMs = 20000;
// What a converter asks for at a time: not a whole number of sectors.
constexpr size_t kPiece = 8192;
const Fault kMediumError = Fault::Sense(RequestKind::ReadCd, 3, 0x11, 0x05);

std::string Track(int n) { return std::string("D:\\Track") + (n < 10 ? "0" : "") + std::to_string(n) + ".cda"; }

std::string Key(const char* prefix) { return std::string(prefix) + "D:\\"; }

SettingsList DriveSettings(uint8_t interface_value, bool ignore_errors = false, int buffer_size = 24) {
  return {{"UseCDDB", "0"},
          {"UseLocalCDDB", "0"},
          {Key("InterfaceOf"), std::to_string(interface_value)},
          {Key("BufferSizeOf"), std::to_string(buffer_size)},
          {Key("IgnoreReadErrorsOf"), ignore_errors ? "1" : "0"},
          {Key("ReadRetriesOf"), "2"},
          {Key("SpeedOf"), "4"},
          {Key("DeviceNumberOf"), "0"}};
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms = kWaitMs) {
  for (DWORD waited = 0; !condition(); waited += 2) {
    if (waited >= timeout_ms) return false;
    Sleep(2);
  }
  return true;
}

// The format fields as open leaves them, preset to nonsense.
struct Format {
  int size = -7, bps = -7, nch = -7, srate = -7;
};

class ExtendedRead : public ::testing::TestWithParam<uint8_t> {
 protected:
  PluginSession& NewSession(const RecordingHostOptions& options = {}) {
    session_.reset();  // one bench at a time
    session_ = SessionWithLaterAspi(options);
    return *session_;
  }
  // A session on the test's interface with the disc in the drive, and the exports.
  PluginSession& Started(DiscModel disc, bool ignore_errors = false, int buffer_size = 24) {
    PluginSession& s = NewSession();
    s.drive.InsertDisc(std::move(disc));
    EXPECT_TRUE(s.Start(DriveSettings(GetParam(), ignore_errors, buffer_size)));
    client_ = std::make_unique<ExtendedReadClient>(s.plugin.module);
    EXPECT_TRUE(client_->Complete());
    return s;
  }
  intptr_t Open(const std::string& name, Format* format = nullptr) {
    Format ignored;
    Format& f = format ? *format : ignored;
    return client_->open(name.c_str(), &f.size, &f.bps, &f.nch, &f.srate);
  }
  void TearDown() override {
    if (session_ && session_->host) {
      EXPECT_TRUE(session_->bench.MessageBoxes().empty()) << "the extended read shows no window";
      EXPECT_TRUE(session_->host->Violations().empty()) << session_->host->Violations()[0];
    }
    session_.reset();
  }

  // Sectors per request of a read through the drive's 24-sector buffer: on
  // ASPI as many as the bench's adapter moves at once (64 KiB).
  uint32_t RequestSectors() const { return GetParam() == kInterfaceAspi ? 27 : 24; }

  std::unique_ptr<PluginSession> session_;
  std::unique_ptr<ExtendedReadClient> client_;
};

std::string InterfaceName(const ::testing::TestParamInfo<uint8_t>& info) { return InterfaceNames[info.param]; }

TEST_P(ExtendedRead, GivesTheWholeTrackExactlyAsPlayDoesUnderEveryNameForm) {
  PluginSession& s = Started(MakeAudioDisc({200, 150, 300}));
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  std::vector<uint8_t> played = s.host->Pcm();
  ASSERT_TRUE(HoldsSectors(played, 200, 150));

  Format format;
  intptr_t handle = Open(Track(2), &format);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(format.size, 150 * 2352);
  EXPECT_EQ(format.bps, 16);
  EXPECT_EQ(format.nch, 2);
  EXPECT_EQ(format.srate, 44100);
  std::vector<uint8_t> pcm;
  EXPECT_EQ(client_->ReadToEnd(handle, kPiece, pcm), 0u);
  EXPECT_TRUE(pcm == played) << "byte for byte what Play delivered";
  client_->close(handle);

  // The wide entry, and the locator forms the plug-in claims.
  for (const wchar_t* wide : {L"D:\\Track02.cda", L"cda://d,2", L"CD://D,2"}) {
    Format w;
    handle = client_->openW(wide, &w.size, &w.bps, &w.nch, &w.srate);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(w.size, 150 * 2352);
    pcm.clear();
    EXPECT_EQ(client_->ReadToEnd(handle, kPiece, pcm), 0u);
    EXPECT_TRUE(pcm == played);
    client_->close(handle);
  }
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
}

// Playback de-emphasises such a track (the setting is on by default); a rip
// takes the disc's samples as they are, with the flag in its TOC for whoever
// wants to filter.
TEST_P(ExtendedRead, APreEmphasisedTrackIsDeliveredUnfiltered) {
  DiscModel disc = MakeAudioDisc({300, 150});
  disc.tracks[1].control = kControlPreEmphasis;
  Started(std::move(disc));
  intptr_t handle = Open(Track(2));
  ASSERT_NE(handle, 0);
  std::vector<uint8_t> pcm;
  EXPECT_EQ(client_->ReadToEnd(handle, kPiece, pcm), 0u);
  EXPECT_TRUE(HoldsSectors(pcm, 300, 150));
  client_->close(handle);
}

TEST_P(ExtendedRead, SetTimeMovesToTheSectorHoldingTheTimeAndRefusesTimesOutsideTheTrack) {
  Started(MakeAudioDisc({200, 1500}));
  intptr_t handle = Open(Track(2));
  ASSERT_NE(handle, 0);
  std::vector<char> sector(kSector);
  ASSERT_EQ(client_->getData(handle, sector.data(), 1000, nullptr), 1000u);

  EXPECT_NE(client_->setTime(handle, 12345), 0);  // 12.345 s: sector 925
  std::vector<uint8_t> pcm;
  EXPECT_EQ(client_->ReadToEnd(handle, kPiece, pcm), 0u);
  EXPECT_TRUE(HoldsSectors(pcm, 200 + 925, 1500 - 925));

  for (int outside : {-1, 20000, 0x7FFFFFFF}) EXPECT_EQ(client_->setTime(handle, outside), 0) << outside;
  EXPECT_EQ(client_->getData(handle, sector.data(), sector.size(), nullptr), 0u)
      << "a refused time left the position at the end";
  EXPECT_NE(client_->setTime(handle, 0), 0);
  ASSERT_EQ(client_->getData(handle, sector.data(), sector.size(), nullptr), kSector);
  EXPECT_EQ(IdentifySector(reinterpret_cast<uint8_t*>(sector.data())), 200u);
  client_->close(handle);
}

// The read runs on its caller's thread; the switch is set from another one
// while a slow request runs, as a converter's cancel button would.
TEST_P(ExtendedRead, TheKillSwitchAnswersWithinOneRequest) {
  PluginSession& s = Started(MakeAudioDisc({2400}));
  // Requests are counted exactly: no unit attention for the first read to send again.
  s.drive.SetRaisesUnitAttention(false);
  intptr_t handle = Open(Track(1));
  ASSERT_NE(handle, 0);
  s.drive.AddFault(Fault::Delay(RequestKind::ReadCd, 300).Repeating());
  s.drive.ResetCounts();
  int kill = 0;
  std::vector<char> whole(2400 * kSector);
  std::atomic<size_t> got{0};
  std::thread reader([&] { got = client_->getData(handle, whole.data(), whole.size(), &kill); });
  ASSERT_TRUE(WaitUntil([&] { return s.drive.Counts().Of(RequestKind::ReadCd) >= 3; }));
  InterlockedExchange(reinterpret_cast<volatile LONG*>(&kill), 1);
  reader.join();
  EXPECT_EQ(s.drive.Counts().Of(RequestKind::ReadCd), 3u) << "no request after the one running";
  EXPECT_EQ(got.load(), 3u * RequestSectors() * kSector) << "what was read is delivered";
  EXPECT_TRUE(HoldsSectors(std::vector<uint8_t>(whole.begin(), whole.begin() + got.load()), 0, 3 * RequestSectors()));
  client_->close(handle);
}

TEST_P(ExtendedRead, TwoHandlesReadInTurnsEachGetTheirOwnTrack) {
  PluginSession& s = Started(MakeAudioDisc({700, 500}));
  intptr_t first = Open(Track(1));
  intptr_t second = Open(Track(2));
  intptr_t again = Open(Track(2));
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  ASSERT_NE(again, 0);
  EXPECT_NE(first, second);
  if (GetParam() != kInterfaceAspi) {
    EXPECT_EQ(s.bench.OpenHandles('D'), 3u) << "a drive of its own each";
  }
  ASSERT_NE(client_->setTime(again, 2000), 0);
  std::vector<uint8_t> pcm[3];
  intptr_t handles[3] = {first, second, again};
  std::vector<char> chunk(5000);
  for (bool more = true; more;) {
    more = false;
    for (int i = 0; i < 3; ++i) {
      size_t got = client_->getData(handles[i], chunk.data(), chunk.size(), nullptr);
      ASSERT_NE(got, kExtendedReadError);
      pcm[i].insert(pcm[i].end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
      more = more || got > 0;
    }
  }
  EXPECT_TRUE(HoldsSectors(pcm[0], 0, 700));
  EXPECT_TRUE(HoldsSectors(pcm[1], 700, 500));
  EXPECT_TRUE(HoldsSectors(pcm[2], 700 + 150, 500 - 150));
  for (intptr_t handle : handles) client_->close(handle);
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
}

TEST_P(ExtendedRead, RunsBesideATrackThatPlaysAndLeavesItsStateAlone) {
  RecordingHostOptions options;
  options.clock = OutputClock::RealTime;
  PluginSession& s = NewSession(options);
  s.drive.InsertDisc(MakeAudioDisc({300, 150}));
  ASSERT_TRUE(s.Start(DriveSettings(GetParam())));
  client_ = std::make_unique<ExtendedReadClient>(s.plugin.module);
  ASSERT_EQ(s.host->Play(Track(2).c_str()), 0);
  int length = s.plugin.record->GetLength();
  for (int track : {2, 1}) {
    intptr_t handle = Open(Track(track));
    ASSERT_NE(handle, 0);
    std::vector<uint8_t> pcm;
    EXPECT_EQ(client_->ReadToEnd(handle, kPiece, pcm), 0u);
    EXPECT_TRUE(track == 2 ? HoldsSectors(pcm, 300, 150) : HoldsSectors(pcm, 0, 300));
    client_->close(handle);
  }
  EXPECT_EQ(s.plugin.record->GetLength(), length) << "the playing track is still the one Play set up";
  ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  s.host->Stop();
  EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 300, 150));
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
}

TEST_P(ExtendedRead, OpensNothingForADataTrackATrackNotOnTheDiscOrNoDisc) {
  PluginSession& s = Started(MakeEnhancedDisc({300, 75}, 900));
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {{"a data track", Track(3)},
               {"a track past the last", Track(4)},
               {"track 0", "D:\\Track00.cda"},
               {"a drive without settings", "E:\\Track01.cda"},
               {"a name the plug-in does not claim", "D:\\Track01.mp3"}};
  for (const Case& c : cases) {
    Format format;
    EXPECT_EQ(Open(c.name, &format), 0) << c.what;
    EXPECT_EQ(format.size, -7) << c.what << ": nothing is written on failure";
  }
  s.drive.EjectDisc();
  EXPECT_EQ(Open(Track(1)), 0) << "no disc";
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
}

TEST_P(ExtendedRead, AnUnreadableSectorIsMinusOneWhateverIgnoreReadErrorsSays) {
  for (bool ignore_errors : {false, true}) {
    SCOPED_TRACE(ignore_errors ? "errors ignored" : "errors not ignored");
    PluginSession& s = Started(MakeAudioDisc({1200}), ignore_errors);
    intptr_t handle = Open(Track(1));
    ASSERT_NE(handle, 0);
    s.drive.AddFault(Fault(kMediumError).At(500).Repeating());
    std::vector<uint8_t> pcm;
    EXPECT_EQ(client_->ReadToEnd(handle, kPiece, pcm), kExtendedReadError);
    // Nothing of the block that failed, nor anything in its place.
    EXPECT_LE(pcm.size(), size_t{500 / RequestSectors() * RequestSectors()} * kSector);
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size() - pcm.size() % kSector, 0), "");
    EXPECT_FALSE(s.host->WaitForMessage(WM_COMMAND, 0)) << "nothing is told to the host";
    EXPECT_TRUE(s.bench.MessageBoxes().empty());
    client_->close(handle);
  }
}

// A disc changed halfway through a rip: from the first block after the
// change the read is -1 and stays so, whichever request met the drive's
// unit attention first, and nothing of the other disc is delivered; the
// same disc put back lets it go on.
TEST_P(ExtendedRead, ADiscChangedDuringTheReadIsMinusOneWhoeverMetTheChange) {
  const DiscModel first = MakeAudioDisc({1200, 300}, 0xD15C0001);
  const DiscModel other = MakeAudioDisc({500, 1000}, 0xD15C0002);
  enum class Met { ByTheRead, ByATitle, ByAnotherRead };
  struct Case {
    const char* what;
    const DiscModel& disc;
    Met met;
    bool goes_on;
  } cases[] = {
      {"another disc, met by the read itself", other, Met::ByTheRead, false},
      {"another disc, met first by a title", other, Met::ByATitle, false},
      {"another disc, met first by another caller's read", other, Met::ByAnotherRead, false},
      {"the same disc put back", first, Met::ByAnotherRead, true},
  };
  constexpr uint32_t kBlocksBefore = 10;  // of RequestSectors()
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginSession& s = Started(first);
    intptr_t handle = Open(Track(1));
    ASSERT_NE(handle, 0);
    s.drive.ResetCounts();
    std::vector<uint8_t> pcm;
    std::vector<char> chunk(kPiece);
    while (s.drive.Counts().Of(RequestKind::ReadCd) < kBlocksBefore) {
      size_t got = client_->getData(handle, chunk.data(), chunk.size(), nullptr);
      ASSERT_NE(got, kExtendedReadError);
      pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    s.drive.InsertDisc(c.disc);  // with unit attention, as a drive reports a change
    if (c.met == Met::ByATitle) {
      s.Title(Track(2).c_str());
    } else if (c.met == Met::ByAnotherRead) {
      intptr_t another = Open(Track(2));
      ASSERT_NE(another, 0);
      EXPECT_NE(client_->getData(another, chunk.data(), chunk.size(), nullptr), kExtendedReadError);
      client_->close(another);
    }
    size_t last = 0;
    for (;;) {
      last = client_->getData(handle, chunk.data(), chunk.size(), nullptr);
      if (last == 0 || last == kExtendedReadError) break;
      pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(last));
    }
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size() - pcm.size() % kSector, 0), "");
    if (c.goes_on) {
      EXPECT_EQ(last, 0u);
      EXPECT_TRUE(HoldsSectors(pcm, 0, 1200)) << "the whole track";
    } else {
      EXPECT_EQ(last, kExtendedReadError);
      EXPECT_LE(pcm.size(), size_t{kBlocksBefore} * RequestSectors() * kSector) << "nothing read after the change";
      EXPECT_EQ(client_->getData(handle, chunk.data(), chunk.size(), nullptr), kExtendedReadError);
    }
    client_->close(handle);
  }
}

// A title's TOC read meets the drive's one unit attention and is still on
// its way back (the bench holds its answer) when the rip's next read is
// answered from the new disc without one: the rip waits for that request,
// sees the change and delivers nothing of the other disc. On the class
// driver's interface the title's TOC request sees no unit attention; its
// count of media changes tells (below).
TEST_P(ExtendedRead, ARipReadsNothingOfTheNewDiscWhileATitleThatMetTheChangeIsOnItsWayBack) {
  if (GetParam() == kInterfaceCdrom) GTEST_SKIP() << "the class driver's TOC request sees no unit attention";
  const DiscModel first = MakeAudioDisc({1200, 300}, 0xD15C0001);
  const DiscModel other = MakeAudioDisc({500, 1000}, 0xD15C0002);
  PluginSession& s = Started(first);
  intptr_t handle = Open(Track(1));
  ASSERT_NE(handle, 0);
  s.drive.ResetCounts();
  constexpr uint32_t kBlocksBefore = 3;  // of RequestSectors()
  std::vector<uint8_t> pcm;
  std::vector<char> chunk(kPiece);
  while (s.drive.Counts().Of(RequestKind::ReadCd) < kBlocksBefore) {
    size_t got = client_->getData(handle, chunk.data(), chunk.size(), nullptr);
    ASSERT_NE(got, kExtendedReadError);
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  s.drive.InsertDisc(other);
  s.drive.AddFault(Fault::Delay(RequestKind::ReadToc, 3000));  // the title's, which meets the change
  std::thread title([&] { s.Title(Track(2).c_str()); });
  EXPECT_TRUE(WaitUntil([&] { return !s.drive.UnitAttentionPending(); }));
  size_t last = client_->ReadToEnd(handle, kPiece, pcm);
  title.join();
  EXPECT_EQ(last, kExtendedReadError);
  EXPECT_LE(pcm.size(), size_t{kBlocksBefore} * RequestSectors() * kSector) << "nothing read after the change";
  EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size() - pcm.size() % kSector, 0), "");
  client_->close(handle);
}

// With SecureReadOf set, a rip of sectors the drive reads wrong once,
// without an error, equals the disc; a sector wrong every time is -1.
TEST_P(ExtendedRead, ASecureRipTakesOnlySectorsTwoReadsAgreedOn) {
  for (bool for_good : {false, true}) {
    SCOPED_TRACE(for_good ? "a sector wrong every time" : "sectors wrong once");
    PluginSession& s = NewSession();
    s.drive.InsertDisc(MakeAudioDisc({1200}));
    // A drive without C2 pointers: every block is compared
    // (secure_read_test.cpp reads with pointers).
    ReadFlaws flaws;
    flaws.c2 = C2Pointers::None;
    s.drive.SetReadFlaws(flaws);
    SettingsList settings = DriveSettings(GetParam());
    settings.push_back({Key("SecureReadOf"), "1"});
    ASSERT_TRUE(s.Start(settings));
    client_ = std::make_unique<ExtendedReadClient>(s.plugin.module);
    ASSERT_TRUE(client_->Complete());
    intptr_t handle = Open(Track(1));
    ASSERT_NE(handle, 0);
    // Misread from here on: the open's own reads met none of them.
    if (for_good)
      flaws.wrong_always = {800};
    else
      flaws.wrong_once = {300, 301, 1199};
    s.drive.SetReadFlaws(flaws);
    std::vector<uint8_t> pcm;
    size_t last = client_->ReadToEnd(handle, kPiece, pcm);
    if (for_good) {
      EXPECT_EQ(last, kExtendedReadError);
      EXPECT_LE(pcm.size(), size_t{800} * kSector);
      EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size() - pcm.size() % kSector, 0), "");
    } else {
      EXPECT_EQ(last, 0u);
      EXPECT_TRUE(HoldsSectors(pcm, 0, 1200)) << "the disc's samples, though three sectors read wrong once";
    }
    client_->close(handle);
  }
}

// Quit closes what a careless converter left open; afterwards its handle is
// refused like any other that is not live.
TEST_P(ExtendedRead, QuitClosesOpenHandlesAndStaleHandlesAreRefused) {
  PluginSession& s = Started(MakeAudioDisc({300}));
  intptr_t closed = Open(Track(1));
  ASSERT_NE(closed, 0);
  client_->close(closed);
  std::vector<char> buffer(kSector);
  for (intptr_t stale : {closed, intptr_t{0}, intptr_t{-1}, closed + 1000, reinterpret_cast<intptr_t>(&buffer)}) {
    EXPECT_EQ(client_->getData(stale, buffer.data(), buffer.size(), nullptr), kExtendedReadError) << stale;
    EXPECT_EQ(client_->setTime(stale, 0), 0) << stale;
    client_->close(stale);
  }

  intptr_t left_open = Open(Track(1));
  ASSERT_NE(left_open, 0);
  ASSERT_EQ(client_->getData(left_open, buffer.data(), buffer.size(), nullptr), kSector);
  s.Quit();
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
  EXPECT_EQ(client_->getData(left_open, buffer.data(), buffer.size(), nullptr), kExtendedReadError);
  client_->close(left_open);
}

TEST_P(ExtendedRead, GetDataAllocatesNothing) {
  PluginSession& s = Started(MakeAudioDisc({96, 960}));  // 4 and 40 blocks of 24 sectors
  AllocationCounter counter(s.plugin.module);
  ASSERT_TRUE(counter.Active());
  uint64_t allocations[2] = {};
  for (int track : {1, 2}) {
    intptr_t handle = Open(Track(track));
    ASSERT_NE(handle, 0);
    // Counted on threads other than the one that made the counter.
    std::thread reader([&] {
      std::vector<char> chunk(kPiece);
      counter.Reset();
      for (;;) {
        size_t got = client_->getData(handle, chunk.data(), chunk.size(), nullptr);
        if (got == 0 || got == kExtendedReadError) break;
      }
      allocations[track - 1] = counter.OnOtherThreads();
    });
    reader.join();
    client_->close(handle);
  }
  EXPECT_EQ(allocations[0], 0u);
  EXPECT_EQ(allocations[1], 0u);
}

// The track a disc hides before track 1 plays and rips exactly, from the
// disc's first sector to track 1's start; a silent pregap hides nothing.
TEST_P(ExtendedRead, TheHiddenTrackBeforeTrackOnePlaysAndRipsExactly) {
  for (bool pregap_audio : {true, false}) {
    SCOPED_TRACE(pregap_audio ? "audio in the pregap" : "a silent pregap");
    DiscModel disc = MakeAudioDisc({200, 150});
    for (DiscTrack& track : disc.tracks) track.start_lba += 100;
    disc.leadout_lba += 100;
    disc.pregap_audio = pregap_audio;
    PluginSession& s = Started(disc);
    if (!pregap_audio) {
      EXPECT_EQ(s.host->Play(Track(0).c_str()), -1);
      EXPECT_EQ(Open(Track(0)), 0);
      continue;
    }
    ASSERT_EQ(s.host->Play(Track(0).c_str()), 0);
    ASSERT_TRUE(s.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
    s.host->Stop();
    EXPECT_TRUE(HoldsSectors(s.host->Pcm(), 0, 100));
    Format format;
    intptr_t handle = Open(Track(0), &format);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(format.size, 100 * 2352);
    std::vector<uint8_t> pcm;
    EXPECT_EQ(client_->ReadToEnd(handle, kPiece, pcm), 0u);
    client_->close(handle);
    EXPECT_TRUE(HoldsSectors(pcm, 0, 100));
  }
}

// A drive that returns its audio late or early by its read offset, with the
// offset set for it: the rip is the disc's own samples, zeros only where the
// drive would have to read outside the disc; without the setting it is not.
TEST_P(ExtendedRead, ARipCorrectedForTheDrivesReadOffsetIsTheDiscsOwnAudio) {
  const uint32_t leadout = 650;
  const std::vector<uint8_t> disc = ExpectedSectors(leadout);
  for (int offset : {-1000, -6, 6, 667, 1500}) {
    for (bool corrected : {true, false}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << (corrected ? "" : ", not corrected"));
      PluginSession& s = NewSession();
      s.drive.InsertDisc(MakeAudioDisc({200, 150, 300}));
      s.drive.SetReadOffset(offset);
      SettingsList settings = DriveSettings(GetParam());
      settings.push_back({Key("ReadOffsetOf"), corrected ? std::to_string(offset) : "0"});
      ASSERT_TRUE(s.Start(settings));
      client_ = std::make_unique<ExtendedReadClient>(s.plugin.module);
      for (int track : {1, 3}) {
        const uint32_t start = track == 1 ? 0 : 350, sectors = track == 1 ? 200 : 300;
        std::vector<uint8_t> expected(size_t{sectors} * kSector, 0);
        for (uint32_t k = 0; k < sectors * 588; ++k) {
          int64_t drive_frame = int64_t{start} * 588 + k + offset;
          if (drive_frame >= 0 && drive_frame < int64_t{leadout} * 588)
            std::copy_n(&disc[(size_t{start} * 588 + k) * 4], 4, &expected[size_t{k} * 4]);
        }
        intptr_t handle = Open(Track(track));
        ASSERT_NE(handle, 0);
        std::vector<uint8_t> pcm;
        EXPECT_EQ(client_->ReadToEnd(handle, kPiece, pcm), 0u);
        client_->close(handle);
        ASSERT_EQ(pcm.size(), expected.size()) << "track " << track;
        EXPECT_EQ(pcm == expected, corrected) << "track " << track;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, ExtendedRead, ::testing::ValuesIn(kEveryInterface), InterfaceName);

// Play's interface choice: with read errors ignored, a drive that ASPI cannot
// reach is read through the next interface; the setting stays as it was.
TEST(ExtendedReadInterfaces, FallsBackAsPlayDoesWithoutWritingTheSettings) {
  for (bool ignore_errors : {false, true}) {
    PluginSession s;
    AspiSetup aspi;
    aspi.library = AspiLibrary::Missing;
    s.bench.SetAspi(aspi);
    s.drive.InsertDisc(MakeAudioDisc({300}));
    ASSERT_TRUE(s.Start(DriveSettings(kInterfaceAspi, ignore_errors)));
    ExtendedReadClient client(s.plugin.module);
    intptr_t handle = client.open(Track(1).c_str(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(handle != 0, ignore_errors);
    if (handle) {
      std::vector<uint8_t> pcm;
      EXPECT_EQ(client.ReadToEnd(handle, kPiece, pcm), 0u);
      EXPECT_TRUE(HoldsSectors(pcm, 0, 300));
      client.close(handle);
    }
    s.Quit();
    char value[16] = {};
    GetPrivateProfileStringA("Vantrel Input Plugin", Key("InterfaceOf").c_str(), "", value, sizeof value,
                             SettingsFileOfThisProgram().c_str());
    EXPECT_STREQ(value, "0");
    EXPECT_TRUE(s.bench.MessageBoxes().empty());
  }
}

// Where the class driver met the drive's unit attention itself, no request
// of ours hears "media changed": on the CD-ROM interface the class driver's
// count of media changes alone ends a rip across a disc change, and the
// same disc put back lets it go on.
TEST(ExtendedReadInterfaces, OnTheClassDriverItsCountOfMediaChangesAloneTellsARipOfTheChange) {
  const DiscModel first = MakeAudioDisc({1200, 300}, 0xD15C0001);
  const DiscModel other = MakeAudioDisc({500, 1000}, 0xD15C0002);
  constexpr uint32_t kBlocksBefore = 10;  // of 24 sectors
  for (const DiscModel* disc : {&other, &first}) {
    const bool goes_on = disc == &first;
    SCOPED_TRACE(goes_on ? "the same disc put back" : "another disc");
    PluginSession s;
    s.drive.SetRaisesUnitAttention(false);
    s.drive.InsertDisc(first);
    ASSERT_TRUE(s.Start(DriveSettings(kInterfaceCdrom)));
    ExtendedReadClient client(s.plugin.module);
    intptr_t handle = client.open(Track(1).c_str(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, 0);
    s.drive.ResetCounts();
    std::vector<uint8_t> pcm;
    std::vector<char> chunk(kPiece);
    while (s.drive.Counts().Of(RequestKind::ReadCd) < kBlocksBefore) {
      size_t got = client.getData(handle, chunk.data(), chunk.size(), nullptr);
      ASSERT_NE(got, kExtendedReadError);
      pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    s.drive.InsertDisc(*disc);
    size_t last = client.ReadToEnd(handle, kPiece, pcm);
    EXPECT_EQ(CheckSectorStream(pcm.data(), pcm.size() - pcm.size() % kSector, 0), "");
    if (goes_on) {
      EXPECT_EQ(last, 0u);
      EXPECT_TRUE(HoldsSectors(pcm, 0, 1200)) << "the whole track";
    } else {
      EXPECT_EQ(last, kExtendedReadError);
      EXPECT_LE(pcm.size(), size_t{kBlocksBefore} * 24 * kSector) << "nothing read after the change";
    }
    EXPECT_GT(s.drive.Counts().Of(RequestKind::CheckVerifyIoctl), 0u);
    EXPECT_FALSE(s.drive.UnitAttentionPending());
    client.close(handle);
    EXPECT_TRUE(s.bench.MessageBoxes().empty());
  }
}

// A drive that stops answering costs one wait (the pass-through's time-out),
// for the extended read and for Play alike.
TEST(ExtendedReadInterfaces, AHungDriveOpensNothingAndIsNotAskedAgain) {
  PluginSession s;
  s.drive.InsertDisc(MakeAudioDisc({300}));
  s.drive.AddFault(Fault::Delay(RequestKind::ReadToc, 6000).Repeating());
  ASSERT_TRUE(s.Start(DriveSettings(kInterfaceSpti)));
  ExtendedReadClient client(s.plugin.module);
  EXPECT_EQ(client.open(Track(1).c_str(), nullptr, nullptr, nullptr, nullptr), 0);
  auto asked = [&] { return s.drive.Counts().Of(RequestKind::ReadToc) + s.drive.Counts().Reads(); };
  uint32_t before = asked();
  EXPECT_EQ(client.open(Track(1).c_str(), nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(s.host->Play(Track(1).c_str()), -2);
  EXPECT_EQ(asked(), before);
  EXPECT_EQ(s.bench.OpenHandles('D'), 0u);
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
