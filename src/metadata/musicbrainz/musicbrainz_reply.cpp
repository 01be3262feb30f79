#include "metadata/musicbrainz/musicbrainz_reply.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using Json = nlohmann::json;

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

// A name as it may go into a one-line record: control characters become
// blanks, and the text is cut before the limit at a character's start.
std::string CleanName(const std::string& text) {
  std::string name = text.substr(0, std::min(text.size(), kMaxMusicBrainzNameBytes + 1));
  if (name.size() > kMaxMusicBrainzNameBytes) {
    size_t end = kMaxMusicBrainzNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
  }
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return name;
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

struct TChoice {
  const Json* release = nullptr;
  const Json* medium = nullptr;
  std::vector<const Json*> tracks;  // in position order
};

// The medium of a release that holds the disc, with its tracks sorted.
bool ChoiceIn(const Json& release, std::string_view disc_id, TChoice& choice) {
  const Json* media = ArrayMember(release, "media");
  if (!media) return false;
  for (const Json& medium : *media) {
    const Json* tracks = ArrayMember(medium, "tracks");
    if (!tracks || tracks->empty() || !HoldsDisc(medium, disc_id)) continue;
    choice.release = &release;
    choice.medium = &medium;
    choice.tracks.clear();
    for (const Json& track : *tracks) choice.tracks.push_back(&track);
    std::stable_sort(choice.tracks.begin(), choice.tracks.end(),
                     [](const Json* a, const Json* b) { return Position(*a) < Position(*b); });
    return true;
  }
  return false;
}

}  // namespace

bool NamesFromMusicBrainzAnswer(std::string_view json, std::string_view disc_id, unsigned first_track,
                                unsigned track_count, TDiscNames& names) {
  if (first_track < 1) first_track = 1;
  // No exceptions for a malformed text. The parser keeps its own stack, so
  // deep nesting costs memory, bounded by the answer's 1 MiB, not the thread's stack.
  Json answer = Json::parse(json.begin(), json.end(), nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return false;
  const Json* releases = ArrayMember(answer, "releases");
  if (!releases) return NamesFromStub(answer, first_track, names);

  TChoice chosen;
  for (const Json& release : *releases) {
    TChoice candidate;
    if (!ChoiceIn(release, disc_id, candidate)) continue;
    bool exact = candidate.tracks.size() == track_count;
    if (!chosen.release || exact) chosen = std::move(candidate);
    if (exact) break;
  }
  if (!chosen.release) return false;
  names = TDiscNames{};
  names.Artist = CleanName(JoinedCredit(*chosen.release));
  names.Album = CleanName(StringMember(*chosen.release, "title"));
  names.Year = YearOf(StringMember(*chosen.release, "date"));
  names.Catalogue = CleanName(StringMember(*chosen.release, "barcode"));
  names.DiscNumber = SmallCount(Position(*chosen.medium));
  names.DiscCount = names.DiscNumber ? SmallCount(static_cast<int64_t>(ArrayMember(*chosen.release, "media")->size())) : 0;
  TakeTracks(chosen.tracks, first_track, names, JoinedCredit);
  names.Valid = true;
  return true;
}
