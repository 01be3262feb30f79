#include "metadata/musicbrainz/musicbrainz_reply.h"
#include "metadata/stored_text.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/unicode_text.h"
#include "metadata/cover_art/cover_record.h"

namespace {

using Json = nlohmann::json;

// What a track of unknown length adds to a medium's distance from the TOC:
// as far off as the service's search lets a track be.
constexpr int64_t kUnknownLengthMs = 10000;

const Json* Member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const Json* ArrayMember(const Json& object, const char* key) {
  const Json* value = Member(object, key);
  return value && value->is_array() ? value : nullptr;
}

std::string StringMember(const Json& object, const char* key) {
  const Json* value = Member(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// A name as it may go into a one-line record: the one filter, and the text
// cut before the limit at a character's start.
std::string CleanName(const std::string& text) {
  return DropControlCharacters(CutUtf8(text, kMaxMusicBrainzNameBytes));
}

std::string JoinedCredit(const Json& object) {
  std::string text;
  if (const Json* credit = ArrayMember(object, "artist-credit"))
    for (const Json& part : *credit) {
      text += StringMember(part, "name");
      text += StringMember(part, "joinphrase");
      if (text.size() > kMaxMusicBrainzNameBytes) break;
    }
  return text;
}

bool HoldsDisc(const Json& medium, std::string_view disc_id) {
  if (const Json* discs = ArrayMember(medium, "discs"))
    for (const Json& disc : *discs)
      if (StringMember(disc, "id") == disc_id) return true;
  return false;
}

int64_t Position(const Json& track) {
  const Json* value = Member(track, "position");
  return value && value->is_number_integer() ? value->get<int64_t>() : 0;
}

std::string TrackTitle(const Json& track) {
  std::string title = StringMember(track, "title");
  if (title.empty())
    if (const Json* recording = Member(track, "recording")) title = StringMember(*recording, "title");
  return title;
}

// The tracks' titles, and as a track's artist its own credit where it differs from the disc's.
void TakeTracks(const std::vector<const Json*>& tracks, unsigned first_track, TDiscNames& names,
                std::string (*artist_of)(const Json& track)) {
  for (size_t i = 0; i < tracks.size() && first_track + i <= kMaxDiscEntries; ++i) {
    names.TrackTitles[first_track + i] = CleanName(TrackTitle(*tracks[i]));
    std::string artist = CleanName(artist_of(*tracks[i]));
    if (artist != names.Artist) names.TrackArtists[first_track + i] = std::move(artist);
  }
}

std::string StubTrackArtist(const Json& track) { return StringMember(track, "artist"); }

// The year of a date "YYYY", "YYYY-MM" or "YYYY-MM-DD"; empty for anything else.
std::string YearOf(const std::string& date) {
  if (date.size() < 4 || (date.size() > 4 && date[4] != '-')) return std::string();
  for (size_t i = 0; i < 4; ++i)
    if (date[i] < '0' || date[i] > '9') return std::string();
  return date.substr(0, 4);
}

// A medium's position, or a count, as far as it is a plausible one.
unsigned SmallCount(int64_t value) { return value >= 1 && value <= 999 ? static_cast<unsigned>(value) : 0; }

bool NamesFromStub(const Json& answer, unsigned first_track, TDiscNames& names) {
  const Json* tracks = ArrayMember(answer, "tracks");
  if (!tracks || tracks->empty()) return false;
  std::vector<const Json*> listed;
  for (const Json& track : *tracks) listed.push_back(&track);
  names = TDiscNames{};
  names.Artist = CleanName(StringMember(answer, "artist"));
  names.Album = CleanName(StringMember(answer, "title"));
  names.Catalogue = CleanName(StringMember(answer, "barcode"));
  TakeTracks(listed, first_track, names, StubTrackArtist);
  names.Valid = true;
  return true;
}

// A medium's tracks in position order.
std::vector<const Json*> SortedTracks(const Json& medium) {
  std::vector<const Json*> sorted;
  if (const Json* tracks = ArrayMember(medium, "tracks"))
    for (const Json& track : *tracks) sorted.push_back(&track);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Json* a, const Json* b) { return Position(*a) < Position(*b); });
  return sorted;
}

TReleaseCandidate CandidateOf(const Json& release, const Json& medium, const std::vector<const Json*>& tracks,
                              unsigned first_track) {
  TReleaseCandidate candidate;
  candidate.Country = CleanName(StringMember(release, "country")).substr(0, 8);
  // Kept only in its one form, so that it may name a file and a request path.
  const std::string release_id = StringMember(release, "id");
  if (IsReleaseId(release_id)) candidate.ReleaseId = release_id;
  TDiscNames& names = candidate.Names;
  names.Artist = CleanName(JoinedCredit(release));
  names.Album = CleanName(StringMember(release, "title"));
  names.Year = YearOf(StringMember(release, "date"));
  names.Catalogue = CleanName(StringMember(release, "barcode"));
  names.DiscNumber = SmallCount(Position(medium));
  const Json* media = ArrayMember(release, "media");
  names.DiscCount = names.DiscNumber && media ? SmallCount(static_cast<int64_t>(media->size())) : 0;
  TakeTracks(tracks, first_track, names, JoinedCredit);
  names.Valid = true;
  return candidate;
}

// A track's length in milliseconds, its recording's when the track has none;
// -1 when neither is known.
int64_t LengthOf(const Json& track) {
  for (const Json* holder : {&track, Member(track, "recording")}) {
    const Json* length = holder ? Member(*holder, "length") : nullptr;
    if (length && length->is_number_unsigned()) return static_cast<int64_t>(std::min<uint64_t>(length->get<uint64_t>(), 1u << 30));
  }
  return -1;
}

// Each audio track's length in milliseconds from a TOC text; empty for a
// text that is not one.
std::vector<int64_t> TrackLengthsOfToc(std::string_view toc) {
  std::vector<int64_t> numbers;
  size_t at = 0;
  while (at < toc.size() && numbers.size() < 104) {
    size_t end = toc.find(' ', at);
    if (end == std::string_view::npos) end = toc.size();
    int64_t value = 0;
    if (!ParseDecimalInRange(toc.substr(at, end - at), 0, 1 << 30, value)) return {};
    numbers.push_back(value);
    at = end + 1;
  }
  if (numbers.size() < 4 || numbers[1] < numbers[0] || numbers.size() != size_t(numbers[1] - numbers[0]) + 4)
    return {};
  std::vector<int64_t> lengths;
  for (size_t i = 3; i < numbers.size(); ++i) {
    int64_t next = i + 1 < numbers.size() ? numbers[i + 1] : numbers[2];  // the last runs to the lead-out
    if (next <= numbers[i]) return {};
    lengths.push_back((next - numbers[i]) * 1000 / 75);
  }
  return lengths;
}

int64_t LengthDistance(const std::vector<int64_t>& toc_lengths, const std::vector<const Json*>& tracks) {
  int64_t distance = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    int64_t length = LengthOf(*tracks[i]);
    distance += length < 0 || i >= toc_lengths.size() ? kUnknownLengthMs : std::llabs(length - toc_lengths[i]);
  }
  return distance;
}

// The media the service's search looks at: CDs of every kind (a medium of
// unknown format too), not a DVD or a vinyl of the same release.
bool IsCdMedium(const Json& medium) {
  const Json* format = Member(medium, "format");
  if (!format || format->is_null()) return true;
  return format->is_string() && format->get<std::string>().find("CD") != std::string::npos;
}

// Calls visit(release, medium, tracks in position order) for each medium
// with tracks; a visit that answers false ends that release's media.
template <typename Visit>
void ForEachMedium(const Json& releases, Visit visit) {
  for (const Json& release : releases)
    if (const Json* media = ArrayMember(release, "media"))
      for (const Json& medium : *media) {
        std::vector<const Json*> tracks = SortedTracks(medium);
        if (!tracks.empty() && !visit(release, medium, tracks)) break;
      }
}

// A medium that could name the disc, before its names are taken.
struct TMediumMatch {
  const Json* release;
  const Json* medium;
  std::vector<const Json*> tracks;
};

// The candidates of the first kMaxMusicBrainzCandidates matches: an answer
// may hold thousands of media, and each candidate costs the names of a disc.
void TakeCandidates(const std::vector<TMediumMatch>& matches, const TMusicBrainzDisc& disc,
                    TReleaseCandidates& candidates) {
  for (size_t i = 0; i < matches.size() && i < kMaxMusicBrainzCandidates; ++i)
    candidates.push_back(CandidateOf(*matches[i].release, *matches[i].medium, matches[i].tracks, disc.FirstTrack));
}

// A disc answer: the media holding the disc's id, the first of the disc's
// track count first.
void CandidatesHoldingDisc(const Json& releases, const TMusicBrainzDisc& disc, TReleaseCandidates& candidates) {
  std::vector<TMediumMatch> matches;
  bool exact_found = false;
  ForEachMedium(releases, [&](const Json& release, const Json& medium, const std::vector<const Json*>& tracks) {
    if (!HoldsDisc(medium, disc.Id)) return true;
    matches.push_back({&release, &medium, tracks});
    if (!exact_found && tracks.size() == disc.TrackCount) {
      exact_found = true;
      std::rotate(matches.begin(), matches.end() - 1, matches.end());
    }
    return false;  // one medium per release holds a disc
  });
  TakeCandidates(matches, disc, candidates);
}

// A release list from a search by TOC: media of the disc's track count,
// closest lengths first.
void CandidatesByLengths(const Json& releases, const TMusicBrainzDisc& disc, TReleaseCandidates& candidates) {
  std::vector<int64_t> toc_lengths = TrackLengthsOfToc(disc.Toc);
  std::vector<std::pair<int64_t, TMediumMatch>> ranked;
  ForEachMedium(releases, [&](const Json& release, const Json& medium, const std::vector<const Json*>& tracks) {
    if (tracks.size() != disc.TrackCount || !IsCdMedium(medium)) return true;
    ranked.push_back({LengthDistance(toc_lengths, tracks), {&release, &medium, tracks}});
    return true;
  });
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TMediumMatch> matches;
  for (auto& entry : ranked) matches.push_back(std::move(entry.second));
  TakeCandidates(matches, disc, candidates);
}

}  // namespace

bool CandidatesFromMusicBrainzAnswer(std::string_view json, const TMusicBrainzDisc& disc,
                                     TReleaseCandidates& candidates) {
  candidates.clear();
  TMusicBrainzDisc asked = disc;
  if (asked.FirstTrack < 1) asked.FirstTrack = 1;
  // No exceptions for a malformed text. The parser keeps its own stack, so
  // deep nesting costs memory, bounded by the answer's 1 MiB, not the thread's stack.
  Json answer = Json::parse(json.begin(), json.end(), nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return false;
  const Json* releases = ArrayMember(answer, "releases");
  if (!releases) {
    TReleaseCandidate stub;
    if (!NamesFromStub(answer, asked.FirstTrack, stub.Names)) return false;
    candidates.push_back(std::move(stub));
    return true;
  }
  // A disc answer has the disc around its releases; the list of a search by
  // TOC has none, and only a request with a TOC gets one.
  if (!asked.Toc.empty() && !Member(answer, "id"))
    CandidatesByLengths(*releases, asked, candidates);
  else
    CandidatesHoldingDisc(*releases, asked, candidates);
  return true;
}

bool NamesFromMusicBrainzAnswer(std::string_view json, std::string_view disc_id, unsigned first_track,
                                unsigned track_count, TDiscNames& names) {
  TMusicBrainzDisc disc;
  disc.Id = std::string(disc_id);
  disc.FirstTrack = first_track;
  disc.TrackCount = track_count;
  TReleaseCandidates candidates;
  if (!CandidatesFromMusicBrainzAnswer(json, disc, candidates) || candidates.empty()) return false;
  names = std::move(candidates.front().Names);
  return true;
}
