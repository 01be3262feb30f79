#include "metadata/win32/info_unit.h"

#include "common/win32/ansi_text.h"
#include "common/win32/module_instance.h"
#include "disc/locator.h"
#include "metadata/info_text.h"
#include "metadata/win32/cddb_info.h"
#include "resources/resource.h"

namespace {

constexpr int kTextBuffer = 2048;  // characters, the terminating zero included

// What the open box shows; kept from one call to the next.
std::string InfoTrackName;
unsigned InfoTrack = 0;
bool InfoHasTrack = false;  // the TOC lists InfoTrack, so it may index the names
TCDDBInfo* InfoTarget = nullptr;
std::string InfoText;
bool InfoBoxOpen = false;
// The disc the box shows, that of the TOC it describes the track from, and
// whether the disc-information object described it when the box opened. OK
// stores into this disc's record, whatever the object describes by then.
TDiscDescription InfoShownDisc;
bool InfoShownDescribed = false;
// The names the box shows; OK compares the typed names with these. The host
// may ask for titles while the box is open and so take in a lookup's names:
// fields the user left alone must not blank them.
bool InfoShownValid = false;
InfoBoxNames InfoShownNames;

bool CanStore() { return InfoTarget && InfoTarget->UseLocalCDDB(); }

void TakeShownNames(const TDiscDescription& disc) {
  InfoShownDisc = disc;
  // Names the object keeps for another disc are not this track's.
  InfoShownDescribed = InfoTarget && InfoHasTrack && InfoTarget->Describes(InfoShownDisc);
  InfoShownValid = InfoShownDescribed && InfoTarget->Names().Valid;
  if (!InfoShownValid) {
    InfoShownNames = InfoBoxNames{};
    return;
  }
  const TDiscNames& names = InfoTarget->Names();
  InfoShownNames = InfoBoxNames{names.TrackTitles[InfoTrack], names.Artist, names.Album};
}

// The box's controls are Unicode ones, so a name in any script shows and
// edits as it is.
void SetItemText(HWND dialog, int id, const std::string& utf8) {
  SetDlgItemTextW(dialog, id, WideFromUtf8(utf8).c_str());
}

void ShowNames(HWND dialog) {
  SetItemText(dialog, IDC_INFO_TITLE, InfoShownNames.title);
  SetItemText(dialog, IDC_INFO_ARTIST, InfoShownNames.artist);
  SetItemText(dialog, IDC_INFO_ALBUM, InfoShownNames.album);
}

void InitInfoBox(HWND dialog) {
  SendDlgItemMessageW(dialog, IDC_INFO_TRACK_NAME, EM_SETREADONLY, TRUE, 0);
  SetItemText(dialog, IDC_INFO_TRACK_NAME, Utf8FromAnsi(InfoTrackName));  // the host's ANSI name
  ShowNames(dialog);
  // Edited names can only be kept in the local database.
  EnableWindow(GetDlgItem(dialog, IDOK), CanStore());
  SetItemText(dialog, IDC_INFO_TEXT, InfoText);
}

void StoreNames(HWND dialog) {
  if (!CanStore() || !InfoHasTrack) return;
  InfoBoxNames typed{GetItemText(dialog, IDC_INFO_TITLE), GetItemText(dialog, IDC_INFO_ARTIST),
                     GetItemText(dialog, IDC_INFO_ALBUM)};
  if (!InfoBoxNamesToStore(InfoShownValid, InfoShownNames, typed)) return;
  // A disc never described (its titles were never asked for while a source
  // was on) has no record to keep names in: storing would write one for no
  // disc, and the next title request would drop the names anyway.
  if (!InfoShownDescribed && !InfoTarget->Describes(InfoShownDisc)) return;
  TUserNames edits;
  if (typed.title != InfoShownNames.title) edits.Title = std::move(typed.title);
  if (typed.artist != InfoShownNames.artist) edits.Artist = std::move(typed.artist);
  if (typed.album != InfoShownNames.album) edits.Album = std::move(typed.album);
  InfoTarget->ReplaceNamesFromUser(InfoShownDisc, InfoTrack, edits);
}

}  // namespace

std::string GetItemText(HWND dialog, int id) {
  wchar_t text[kTextBuffer] = {};
  UINT length = GetDlgItemTextW(dialog, id, text, kTextBuffer);
  std::wstring_view typed(text, length < kTextBuffer ? length : kTextBuffer - 1);
  // A text cut at the buffer's end keeps no half of a surrogate pair.
  if (!typed.empty() && typed.back() >= 0xD800 && typed.back() <= 0xDBFF) typed.remove_suffix(1);
  return Utf8FromWide(typed);
}

INT_PTR CALLBACK InfoBoxDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitInfoBox(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id != IDOK && id != IDCANCEL) return FALSE;
      try {
        if (id == IDOK) StoreNames(dialog);
      } catch (...) {
        // Out of memory for a name: what was stored so far stays.
      }
      EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void ShowInfoBox(HWND parent, const TTrackName& track, TCDDBInfo* info, const TDiscTOC& toc,
                 const TDiscDescription& disc) {
  // One box at a time: its track and names are module-wide.
  if (InfoBoxOpen) return;
  InfoTrackName = track.file;
  InfoTrack = track.track;
  InfoHasTrack = InfoBoxHasTrack(toc, InfoTrack);
  InfoTarget = info;
  InfoText = InfoBoxText(toc, InfoTrack);
  // The box shows the names as they are when it opens, a finished lookup's included.
  if (info) info->AdoptLookupResult();
  TakeShownNames(disc);
  InfoBoxOpen = true;
  DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_INFO_BOX), parent, InfoBoxDialogProc, 0);
  InfoBoxOpen = false;
}
