// Titles and lengths of playlist entries. The disc probe keeps the table of
// contents current; a disc seen for the first time is described to the
// disc-information object, which looks its names up, and the title comes
// from the user's template once names are there.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "common/win32/ansi_text.h"
#include "config/win32/settings_holder.h"
#include "device/toc.h"
#include "disc/drive_discs.h"
#include "disc/locator.h"
#include "host/title_template.h"
#include "host/win32/callbacks.h"
#include "host/win32/disc_requests.h"
#include "host/win32/lifecycle.h"
#include "host/win32/track_titles.h"
#include "metadata/cd_text/win32/cd_text_names.h"
#include "metadata/win32/cddb_info.h"
#include "playback/playback_state.h"

namespace {

// A host's title buffer; the title is cut to fit it with its NUL, between
// characters.
constexpr size_t kHostTitleBuffer = 2048;

// A disc not described yet is described and looked up. Serial and TOC are
// compared alike: discs without a volume serial differ only in their TOC.
void DescribeAndLookUp(TCDDBInfo& info, const TDriveDisc& current, const TTrackName& name) {
  const TDiscTOC& toc = current.Toc;
  if (!IsUsableToc(toc)) {
    info.Clear();
    return;
  }
  const TDiscDescription& disc = current.Description;
  if (info.Describes(disc)) return;
  // The disc's CD-Text is read only if cdplayer.ini has no record of it.
  // CD-Text numbers its tracks as the disc does, from the first track's number.
  unsigned first_track = TocFirstTrack(toc), last_track = TocLastTrack(toc);
  info.Describe(disc, [name, first_track, last_track] {
    std::vector<uint8_t> packs;
    if (!ReadDiscCdText(name, packs)) return TDiscNames();
    return CdTextDiscNames(packs, first_track, last_track);
  });
  info.Lookup();
}

// The title is ANSI text: the track's names in the code page, as the
// template takes them.
TDiscNames AnsiNamesForTrack(const TCDDBInfo& info, unsigned track) {
  TDiscNames names = info.NamesForTrack(track);
  names.Artist = AnsiFromUtf8(names.Artist);
  names.Album = AnsiFromUtf8(names.Album);
  if (track <= kMaxDiscEntries) {
    names.TrackTitles[track] = AnsiFromUtf8(names.TrackTitles[track]);
    names.TrackArtists[track] = AnsiFromUtf8(names.TrackArtists[track]);
  }
  return names;
}

std::string TitleAndLength(const char* file, int& length_ms) {
  const TTrackName name = ParseTrackName((file && *file) ? std::string(file) : PlaybackState.CurrentFileName);
  const uint32_t track = name.track;
  TDiscRef disc;
  switch (FindTrackOnDisc(name, disc)) {
    case TTrackOnDisc::NotATrack:
    case TTrackOnDisc::NotOnDisc:
      return "File not found";
    case TTrackOnDisc::NoDisc:
      return "CD Track " + std::to_string(track);
    case TTrackOnDisc::OnDisc:
      break;
  }
  const TDiscTOC& toc = disc->Toc;
  std::string title = IsDataTrack(toc, track) ? "CD Data Track" : "CD Track " + std::to_string(track);
  length_ms = static_cast<int>(FramesToMilliseconds(TrackLengthSectors(toc, track)));

  TCDDBInfo* info = NamesOfDisc(name, *disc);
  if (!info || !HasNamesOfDisc(*info, *disc)) return title;
  TConfigurationValues settings;
  TAspiDeviceTable devices;
  if (!CopySettings(settings, devices)) settings.TitleFormat = kDefaultTitleFormat;
  return ExpandTitleTemplate(settings.TitleFormat, AnsiNamesForTrack(*info, track), track, name.file);
}

}  // namespace

TTrackOnDisc FindTrackOnDisc(const TTrackName& name, TDiscRef& disc) {
  disc = nullptr;
  if (name.track == 0) return TTrackOnDisc::NotATrack;
  disc = ProbeDisc(name);
  if (!disc) return TTrackOnDisc::NoDisc;
  return IsTrackOnDisc(disc->Toc, name.track) ? TTrackOnDisc::OnDisc : TTrackOnDisc::NotOnDisc;
}

bool HasNamesOfDisc(const TCDDBInfo& info, const TDriveDisc& disc) {
  // With every source off the object may still hold a disc looked up on request.
  return info.Names().Valid && info.Describes(disc.Description);
}

TCDDBInfo* NamesOfDisc(const TTrackName& name, const TDriveDisc& disc) {
  TCDDBInfo* info = GetCDDBInfo();
  if (!info) return nullptr;
  if (info->IsEnabled()) DescribeAndLookUp(*info, disc, name);
  info->AdoptLookupResult();  // names a lookup thread has found since the last call
  return info;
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
