/*
 * Keeps, for each drive letter, the checksums of the tracks ripped from its disc and the state of
 * that disc's database lookup, and words a track's verdict from the two. A rip is remembered
 * first, then the lookup is marked as asked, then its answer is recorded; verdicts can be read at
 * any point between. One lock guards the table through every public call.
 */
#include "metadata/accuraterip/rip_verdicts.h"

#include <map>

#include "common/lock.h"

namespace {

struct TRippedTrack {
  TAudioTrackPlace Place;
  TAccurateRipSums Sums;
};

struct TDiscRips {
  uint32_t Serial = 0;
  TAccurateRipIds Ids;
  std::map<unsigned, TRippedTrack> Tracks;
  TAccurateRipAnswer Answer = TAccurateRipAnswer::NotAsked;
  std::vector<TAccurateRipPressing> Pressings;
};

TLock g_lock;
// By drive letter; allocated at first use, so that nothing runs at load.
std::map<std::string, TDiscRips>* g_discs = nullptr;

// The caller must hold g_lock, and may use the pointer only while it does. Null when the drive is
// unknown or holds a disc of another serial.
TDiscRips* DiscOf(const TRipDisc& disc) {
  if (!g_discs) return nullptr;
  auto found = g_discs->find(disc.Drive);
  return found != g_discs->end() && found->second.Serial == disc.Serial ? &found->second : nullptr;
}

}  // namespace

bool RememberRip(const TRipDisc& disc, const TAccurateRipIds& ids, unsigned track, const TAudioTrackPlace& place,
                 const TAccurateRipSums& sums) {
  TLockHold hold(g_lock);
  if (!g_discs) g_discs = new std::map<std::string, TDiscRips>;
  TDiscRips& rips = (*g_discs)[disc.Drive];
  // Other ids under the same serial also start afresh: old tracks, answer and pressings go
  // together, so no verdict mixes two discs.
  if (rips.Serial != disc.Serial || !(rips.Ids == ids)) {
    rips = TDiscRips{};
    rips.Serial = disc.Serial;
    rips.Ids = ids;
  }
  rips.Tracks[track] = {place, sums};
  // Stays true for further tracks until AccurateRipAsked is called. Any recorded answer, NoAnswer
  // included, makes it false for as long as the disc is kept.
  return rips.Answer == TAccurateRipAnswer::NotAsked;
}

void AccurateRipAsked(const TRipDisc& disc) {
  TLockHold hold(g_lock);
  if (TDiscRips* rips = DiscOf(disc)) rips->Answer = TAccurateRipAnswer::Asking;
}

void RecordAccurateRipAnswer(const TRipDisc& disc, TAccurateRipAnswer answer,
                             const std::vector<TAccurateRipPressing>& pressings) {
  TLockHold hold(g_lock);
  if (TDiscRips* rips = DiscOf(disc)) {
    rips->Answer = answer;
    rips->Pressings = answer == TAccurateRipAnswer::Found ? pressings : std::vector<TAccurateRipPressing>{};
  }
}

std::string RipVerdictText(const TRipDisc& disc, unsigned track) {
  TLockHold hold(g_lock);
  const TDiscRips* rips = DiscOf(disc);
  if (!rips) return std::string();
  auto ripped = rips->Tracks.find(track);
  if (ripped == rips->Tracks.end()) return std::string();
  switch (rips->Answer) {
    case TAccurateRipAnswer::NotAsked:
      return std::string();
    case TAccurateRipAnswer::Asking:
      return "being checked";
    case TAccurateRipAnswer::NoAnswer:
      return "not checked: no answer from the database";
    case TAccurateRipAnswer::Found:
    // NotInDatabase was stored with no pressings, so the judging below gives "not in the database"
    // by itself.
    case TAccurateRipAnswer::NotInDatabase:
      break;
  }
  return VerdictText(JudgeTrack(rips->Pressings, ripped->second.Place.Index, ripped->second.Sums));
}

void ForgetRips() {
  TLockHold hold(g_lock);
  delete g_discs;
  g_discs = nullptr;
}
