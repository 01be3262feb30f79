// Titles and lengths of playlist entries. The disc probe keeps the table of
// contents current; a disc seen for the first time is described to the
// disc metadata object, which looks its names up, and the title comes
// from the user's template once names are there.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "common/win32/ansi_text.h"
#include "config/win32/settings_holder.h"
#include "device/toc.h"
#include "disc/drive_discs.h"
#include "disc/hidden_track.h"
#include "disc/locator.h"
#include "host/kept_discs.h"
#include "host/title_template.h"
#include "host/win32/callbacks.h"
#include "host/win32/disc_requests.h"
#include "host/win32/lifecycle.h"
#include "host/win32/track_titles.h"
#include "metadata/win32/disc_metadata.h"
#include "playback/playback_state.h"

namespace {

// A host's title buffer; the title is cut to fit it with its NUL, between
// characters.
constexpr size_t kHostTitleBuffer = 2048;

// A disc not looked up yet is described and looked up. Serial and TOC are
// compared alike: discs without a volume serial differ only in their TOC. A
// TOC that is no disc's has no names; other discs' records stay.
void DescribeAndLookUp(TDiscMetadata& metadata, const TDriveDisc& disc, const TTrackName& name) {
  if (!IsUsableToc(disc.Toc)) return;
  // The disc's CD-Text is read only if cdplayer.ini has no record of it.
  NoteDriveOutcome(name, metadata.Lookup(disc.Description, DiscAccessOf(name, disc.Toc)));
}

// The title is ANSI text: the track's names in the code page, as the
// template takes them.
TDiscNames AnsiNamesForTrack(const TDiscNames& known, unsigned track) {
  TDiscNames names;
  names.Artist = AnsiFromUtf8(known.Artist);
  names.Album = AnsiFromUtf8(known.Album);
  if (track <= kMaxDiscEntries) {
    names.TrackTitles[track] = AnsiFromUtf8(known.TrackTitles[track]);
    names.TrackArtists[track] = AnsiFromUtf8(known.TrackArtists[track]);
  }
  // The track before track 1 has no title of its own in any source.
  if (track == 0 && names.TrackTitles[0].empty()) names.TrackTitles[0] = kHiddenTrackTitle;
  names.Valid = known.Valid;
  return names;
}

std::string TitleAndLength(const char* file, int& length_ms) {
  const TTrackName name = ParseTrackName((file && *file) ? std::string(file) : PlaybackState.CurrentFileName);
  const uint32_t track = name.track;
  TTrackAnswer answer;
  AnswerTrack(name, answer);
  switch (answer.where) {
    case TTrackOnDisc::NotATrack:
    case TTrackOnDisc::NotOnDisc:
      return "File not found";
    case TTrackOnDisc::NoDisc:
      return "CD Track " + std::to_string(track);
    case TTrackOnDisc::OnDisc:
      break;
  }
  const TDiscTOC& toc = answer.disc->Toc;
  std::string title = name.hidden_track      ? kHiddenTrackTitle
                      : IsDataTrack(toc, track) ? "CD Data Track"
                                                : "CD Track " + std::to_string(track);
  const uint32_t sectors = name.hidden_track ? PregapSectors(toc) : TrackLengthSectors(toc, track);
  length_ms = static_cast<int>(FramesToMilliseconds(sectors));

  const TDiscRecord* record = answer.record;
  if (!record) return title;
  return ExpandTitleTemplate(*answer.title_format, AnsiNamesForTrack(record->Names, track), track, name.file);
}

TTrackOnDisc WhereOnDisc(const TTrackName& name, const TDriveDisc* disc) {
  if (!disc) return TTrackOnDisc::NoDisc;
  if (name.hidden_track) return DiscHidesTrack(name, *disc) ? TTrackOnDisc::OnDisc : TTrackOnDisc::NotOnDisc;
  return IsTrackOnDisc(disc->Toc, name.track) ? TTrackOnDisc::OnDisc : TTrackOnDisc::NotOnDisc;
}

}  // namespace

TTrackOnDisc FindTrackOnDisc(const TTrackName& name, TDiscRef& disc) {
  disc = nullptr;
  if (name.track == 0 && !name.hidden_track) return TTrackOnDisc::NotATrack;
  disc = ProbeDisc(name);
  return WhereOnDisc(name, disc.get());
}

void AnswerTrack(const TTrackName& name, TTrackAnswer& answer) {
  if (name.track == 0 && !name.hidden_track) {
    answer.where = TTrackOnDisc::NotATrack;
    return;
  }
  TProbeTarget target;
  if (!FindProbeTarget(name, target)) return;
  // The track hidden before track 1 asks the drive about its pregap: never kept.
  if (!name.hidden_track) {
    if (const TKeptDisc* kept = KeptDisc(target.drive, target.serial)) {
      answer.disc = kept->disc.get();
      answer.record = kept->record.get();
      answer.title_format = &kept->title_format;
      answer.where = WhereOnDisc(name, answer.disc);
      return;
    }
  }
  const TKeptUnder under = CountsNow(target.drive);
  answer.own_disc = ProbeDisc(name, target);
  answer.disc = answer.own_disc.get();
  answer.where = WhereOnDisc(name, answer.disc);
  if (answer.where != TTrackOnDisc::OnDisc) return;
  answer.own_record = NamesOfDisc(name, *answer.disc);
  answer.record = answer.own_record.get();
  answer.own_title_format = TitleFormatNow();
  answer.title_format = &answer.own_title_format;
  if (!name.hidden_track)
    KeepDisc(target.drive, target.serial, under, {answer.own_disc, answer.own_record, answer.own_title_format});
}

std::shared_ptr<const TDiscRecord> NamesOfDisc(const TTrackName& name, const TDriveDisc& disc) {
  std::shared_ptr<TDiscMetadata> metadata = GetDiscMetadata();
  if (!metadata) return nullptr;
  std::shared_ptr<const TDiscRecord> record = metadata->RecordWithNamesReadAtOnce(disc.Description);
  // The disc is described and looked up already, and nothing more is asked.
  if (record->Disc != disc.Description || record->DiscID == 0) {
    if (metadata->IsEnabled()) DescribeAndLookUp(*metadata, disc, name);
    record = metadata->RecordWithNamesReadAtOnce(disc.Description);
  }
  // With every source off the store may still hold a disc looked up on request.
  if (!record->Names.Valid || record->Disc != disc.Description) return nullptr;
  return record;
}

void HOST_CALL GetFileInfo(const char* file, char* title, int* length_ms) {
  int length = 0;
  std::string text;
  try {
    text = CutAnsiText(TitleAndLength(file, length), kHostTitleBuffer - 1);
  } catch (const std::exception&) {
    text = "File not found";
    length = 0;
  }
  if (title) {
    size_t size = std::min(text.size(), kHostTitleBuffer - 1);
    std::memcpy(title, text.data(), size);
    title[size] = '\0';
  }
  if (length_ms) *length_ms = length;
}
