/*
 * Loads one plug-in session from several threads while the disc in its drive is exchanged, and
 * counts answers that fit no single disc. Workers ask for track fields, rippers read tracks to
 * their end, and the calling thread plays, asks for titles and swaps discs A and B. The swap
 * count, raised before and after each exchange, shows which disc was in during a call; fields and
 * titles that met an exchange are not judged. Rips are judged by their bytes instead. At the end
 * stop ends the loops, and the session is closed only if the threads have left in time.
 */
#include "win32/shared_state_stress.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "device/toc.h"
#include "disc_model.h"
#include "sector_pattern.h"
#include "win32/extended_read_client.h"
#include "win32/file_info_client.h"
#include "win32/local_disc_db.h"

namespace {

constexpr uint32_t kSector = 2352;
constexpr size_t kPiece = 8192;
// Disc A has three tracks and disc B four, so tracks 1 to 3 exist whichever disc is in.
constexpr unsigned kTracksOnBoth = 3;
// Disc B's sectors are those the pattern gives LBA + kShiftB, so that no
// sector of one disc equals a sector of the other.
constexpr uint32_t kShiftB = 200000;
// How long the threads get to finish after stop before they count as hung.
constexpr DWORD kWorkerGraceMs = 30000;

struct StressDisc {
  const char* letter;  // "A" or "B": its names are "Artist A", "A2", ...
  std::vector<uint32_t> tracks;
  uint32_t serial;
  uint32_t shift;  // added to the LBA of each of its sectors' pattern
};
// Each track number on both discs has a different length on each, such as 600 and 500 sectors for
// track 1, so a length also tells which disc answered. The serials differ to keep the two records
// apart.
const StressDisc kDiscs[2] = {{"A", {600, 450, 750}, 0x5A5A0001, 0},
                              {"B", {500, 800, 400, 300}, 0x5B5B0002, kShiftB}};

DiscModel ModelOf(const StressDisc& disc) {
  DiscModel model = MakeAudioDisc(disc.tracks, disc.serial);
  // A shifted disc needs its sectors written out in a table: sector 10 of disc B holds the pattern
  // of 200010.
  if (disc.shift != 0) {
    auto table = std::make_shared<std::vector<uint8_t>>(size_t{model.leadout_lba} * kSector);
    for (uint32_t lba = 0; lba < model.leadout_lba; ++lba) ExpectedSector(lba + disc.shift, table->data() + size_t{lba} * kSector);
    model.pattern_table = table;
  }
  return model;
}

// Tracks count from 1. Track 3 of disc A starts at 600 + 450 = 1050.
uint32_t TrackStart(const StressDisc& disc, unsigned track) {
  uint32_t start = 0;
  for (unsigned t = 1; t < track; ++t) start += disc.tracks[t - 1];
  return start;
}

// The zero is fixed, so n has to be a single digit.
std::string Track(unsigned n) { return std::string("D:\\Track0") + std::to_string(n) + ".cda"; }
std::wstring WideTrack(unsigned n) { return L"D:\\Track0" + std::to_wstring(n) + L".cda"; }
std::string Key(const char* prefix) { return std::string(prefix) + "D:\\"; }

void NameBothDiscs() {
  for (const StressDisc& disc : kDiscs) {
    std::vector<std::pair<std::string, std::string>> keys = {{"Artist", std::string("Artist ") + disc.letter},
                                                             {"Title", std::string("Album ") + disc.letter},
                                                             {"NumTracks", std::to_string(disc.tracks.size())}};
    // Title keys count from 0 and tracks from 1: key "0" of disc A holds "A1".
    for (unsigned t = 1; t <= disc.tracks.size(); ++t)
      keys.push_back({std::to_string(t - 1), disc.letter + std::to_string(t)});
    WriteLocalRecord(disc.serial, keys);
  }
}

// Lets the threads report faults into one StressCounts, which has to outlive this object. The lock
// covers the counter and the text together, and only the first text is kept.
class Faults {
 public:
  explicit Faults(StressCounts& counts) : counts_(counts) {}
  void Add(uint64_t StressCounts::*kind, const std::string& what) {
    std::lock_guard<std::mutex> hold(lock_);
    ++(counts_.*kind);
    if (counts_.first_fault.empty()) counts_.first_fault = what;
  }

 private:
  std::mutex lock_;
  StressCounts& counts_;
};

// The swap count: odd while a disc goes in, so an even count read before and
// after a call means the disc stood still, and says which disc it was.
const StressDisc* StillDisc(uint64_t before, uint64_t after) {
  if (before != after || before % 2 != 0) return nullptr;
  // The count rises by two for each swap, so 0 means disc A, 2 disc B and 4 disc A again.
  return &kDiscs[(before / 2) % 2];
}

// Checks one field of track on disc; true when it is the disc's (or absent).
bool FieldIsTheDiscs(const char* field, unsigned track, const StressDisc& disc, const std::optional<std::string>& value) {
  if (!value) return true;
  const std::string name = field;
  if (name == "artist") return *value == std::string("Artist ") + disc.letter;
  if (name == "album") return *value == std::string("Album ") + disc.letter;
  if (name == "title") return *value == disc.letter + std::to_string(track);
  // There are 75 sectors to a second, so the 600 of disc A's first track make 8000 ms.
  if (name == "length") return *value == std::to_string(FramesToMilliseconds(disc.tracks[track - 1]));
  // Other fields do not tell the discs apart here and are let through.
  return true;
}

// What a rip delivered: the whole track of one disc, or (when it ended with
// -1) only sectors of one disc, in order from the track's start.
bool RipIsOneDiscs(const std::vector<uint8_t>& pcm, unsigned track, bool whole, std::string& why) {
  // Rounds down, so a piece of a sector at the end of a broken-off rip is not compared.
  const size_t sectors = pcm.size() / kSector;
  if (sectors == 0) {
    why = whole ? "an empty whole track" : "";
    return !whole;
  }
  for (const StressDisc& disc : kDiscs) {
    const uint32_t first = TrackStart(disc, track) + disc.shift;
    if (CheckSectorStream(pcm.data(), sectors * kSector, first).empty()) {
      // A whole rip must also have the exact size: track 1 of disc A is 600 * 2352 = 1411200
      // bytes.
      if (!whole || (pcm.size() == size_t{disc.tracks[track - 1]} * kSector)) return true;
      why = "track " + std::to_string(track) + " of disc " + disc.letter + " ended early or ran on";
      return false;
    }
  }
  // Neither disc matched; the text describes the first difference from disc A.
  why = "track " + std::to_string(track) + ": " + CheckSectorStream(pcm.data(), sectors * kSector,
                                                                     TrackStart(kDiscs[0], track));
  return false;
}

}  // namespace

StressCounts RunSharedStateStress(uint8_t interface_number, unsigned run_ms, unsigned swap_ms, unsigned workers,
                                  unsigned rippers) {
  StressCounts counts;
  Faults faults(counts);
  NameBothDiscs();
  RecordingHostOptions options;
  options.clock = OutputClock::RealTime;
  std::unique_ptr<PluginSession> session = SessionWithLaterAspi(options);
  std::atomic<uint64_t> swaps{0};
  session->drive.InsertDisc(ModelOf(kDiscs[0]));
  if (!session->Start({{"UseCDDB", "0"},
                       {"UseLocalCDDB", "1"},
                       {Key("InterfaceOf"), std::to_string(interface_number)},
                       {Key("BufferSizeOf"), "16"},
                       {Key("ReadRetriesOf"), "2"},
                       {Key("DeviceNumberOf"), "0"}})) {
    // No thread runs yet; the one hung worker marks the failed start in the counts.
    counts.first_fault = "the session did not start";
    counts.hung_workers = 1;
    return counts;
  }

  std::atomic<bool> stop{false};
  std::atomic<unsigned> running{0};
  std::atomic<uint64_t> fields{0}, rips{0}, rips_ended{0};
  std::vector<std::thread> threads;
  const HMODULE module = session->plugin.module;
  for (unsigned w = 0; w < workers; ++w) {
    // Raised before the thread exists, so running cannot read 0 while a thread has yet to begin.
    ++running;
    threads.emplace_back([&, w] {
      FileInfoClient client(module);
      // Starting at w puts the workers on different tracks and fields. As 3 and 20 share no
      // factor, 60 turns pair each of the three tracks with each of the 20 fields.
      for (unsigned turn = w; !stop; ++turn) {
        const unsigned track = 1 + turn % kTracksOnBoth;
        const char* field = kExtendedInfoFields[turn % 20];
        // Has to be read before the call; StillDisc gets the count again after it, and only two
        // equal, even values vouch for the disc.
        const uint64_t before = swaps;
        std::optional<std::string> value = client.GetUtf8(WideTrack(track).c_str(), field);
        const StressDisc* disc = StillDisc(before, swaps);
        if (!disc) continue;
        ++fields;
        if (!FieldIsTheDiscs(field, track, *disc, value))
          faults.Add(&StressCounts::wrong_answers, std::string(field) + " of track " + std::to_string(track) +
                                                       " on disc " + disc->letter + ": " + *value);
      }
      --running;
    });
  }
  for (unsigned r = 0; r < rippers; ++r) {
    ++running;
    threads.emplace_back([&, r] {
      ExtendedReadClient client(module);
      for (unsigned turn = r; !stop; ++turn) {
        const unsigned track = 1 + turn % kTracksOnBoth;
        int size = 0, bps = 0, nch = 0, srate = 0;
        intptr_t handle = client.open(Track(track).c_str(), &size, &bps, &nch, &srate);
        if (!handle) {
          Sleep(5);  // no disc for a moment
          continue;
        }
        std::vector<uint8_t> pcm;
        const size_t last = client.ReadToEnd(handle, kPiece, pcm);
        client.close(handle);
        // A last read of 0 means the track's end was reached; otherwise the rip was broken off and
        // may be short, but still must not mix discs.
        const bool whole = last == 0;
        std::string why;
        if (!RipIsOneDiscs(pcm, track, whole, why)) faults.Add(&StressCounts::mixed_rips, why);
        ++(whole ? rips : rips_ended);
      }
      --running;
    });
  }

  const DWORD start = GetTickCount();
  // Disc A is already in, so the first swap brings in disc B. After n swaps the drive holds
  // kDiscs[n % 2], which is what StillDisc works out from a count of 2n.
  unsigned next = 1;
  while (GetTickCount() - start < run_ms) {
    const unsigned played = 1 + next % kTracksOnBoth;
    if (session->host->Play(Track(played).c_str()) == 0) ++counts.plays;
    const DWORD swap_at = GetTickCount() + swap_ms;
    // The signed difference keeps the comparison right when the tick counter wraps.
    while (static_cast<int32_t>(GetTickCount() - swap_at) < 0) {
      for (unsigned track = 1; track <= kTracksOnBoth; ++track) {
        const uint64_t before = swaps;
        const std::string title = session->Title(Track(track).c_str());
        const StressDisc* disc = StillDisc(before, swaps);
        if (!disc) continue;
        ++counts.titles;
        const std::string named = std::string("Artist ") + disc->letter + " - " + disc->letter + std::to_string(track);
        // For track 2 of disc B, "Artist B - B2" and the plain "CD Track 2" are both accepted; a
        // title with the other disc's names is a fault.
        if (title == named) ++counts.titles_named;
        else if (title != "CD Track " + std::to_string(track))
          faults.Add(&StressCounts::wrong_answers, "title of track " + std::to_string(track) + " on disc " +
                                                       disc->letter + ": " + title);
      }
      session->host->PumpMessages();
      Sleep(2);
    }
    session->host->Stop();
    ++swaps;  // odd: the disc is going in
    session->drive.InsertDisc(ModelOf(kDiscs[next % 2]));
    // Even again only once the new disc is in; raised earlier, it would let an answer be held
    // against a disc not yet there.
    ++swaps;
    ++counts.swaps;
    ++next;
  }
  stop = true;
  // Polls the count because join has no time limit and would wait forever on a hung thread.
  for (DWORD waited = 0; running != 0 && waited < kWorkerGraceMs; waited += 10) Sleep(10);
  counts.fields = fields;
  counts.rips = rips;
  counts.rips_ended = rips_ended;
  if (running != 0) {
    counts.hung_workers = running;
    if (counts.first_fault.empty()) counts.first_fault = "workers still inside the plug-in";
    // They are inside the module: neither it nor they can go.
    for (std::thread& thread : threads) thread.detach();
    // Gives up the session without destroying it, so its destructor does not run under the threads
    // still inside.
    session.release();
    return counts;
  }
  // Joined before Quit, so that no thread is in the plug-in while it shuts down.
  for (std::thread& thread : threads) thread.join();
  session->Quit();
  for (const StressDisc& disc : kDiscs) ForgetLocalRecord(disc.serial);
  return counts;
}
