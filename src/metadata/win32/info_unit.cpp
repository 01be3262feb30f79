#include "metadata/accuraterip/rip_verdicts.h"
#include "metadata/win32/info_unit.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "common/win32/ansi_text.h"
#include "common/win32/control_text_width.h"
#include "common/win32/module_instance.h"
#include "disc/locator.h"
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/cover_art/win32/cover_store.h"
#include "metadata/info_text.h"
#include "metadata/win32/disc_metadata.h"
#include "metadata/win32/info_cover.h"
#include "resources/resource.h"

namespace {

constexpr int kTextBuffer = 2048;  // characters, the terminating zero included
constexpr UINT_PTR kLookupTimer = 1;
constexpr UINT kLookupPollMs = 100;

// What the open box shows; kept from one call to the next.
std::string InfoTrackName;
unsigned InfoTrack = 0;
bool InfoHasTrack = false;  // the TOC lists InfoTrack, so it may index the names
TDiscMetadata* InfoTarget = nullptr;
std::string InfoText;
std::string InfoRipText;
std::atomic<bool> InfoBoxOpen{false};
// The disc the box shows, that of the TOC it describes the track from, and
// whether the disc metadata object described it when the box opened. OK
// stores into this disc's record, whatever the object describes by then.
TDiscDescription InfoShownDisc;
bool InfoShownDescribed = false;
// What the store knew when the names were taken; the candidates come from it too.
std::shared_ptr<const TDiscRecord> InfoShownRecord;
// The names the box shows; OK compares the typed names with these. The host
// may ask for titles while the box is open and so take in a lookup's names:
// fields the user left alone must not blank them.
bool InfoShownValid = false;
InfoBoxNames InfoShownNames;
// The releases the drop-down lists, the one in use when they were shown, and
// the one the user picked; OK stores the pick when it is another.
TReleaseCandidates InfoCandidates;
size_t InfoInUse = 0;
size_t InfoPicked = 0;
bool InfoLookingUp = false;  // the user's Look up runs

bool CanStore() { return InfoTarget && InfoTarget->UseLocalCDDB(); }

// The disc's section for its cover; empty for a disc without a serial, which has none.
std::string CoverSection() {
  return InfoHasTrack && InfoShownDisc.DiscSerial ? LocalDBSection(InfoShownDisc.DiscSerial) : std::string();
}

void ShowCover(HWND dialog) {
  const std::string section = CoverSection();
  ShowDiscCover(dialog, IDC_INFO_COVER, section);
  EnableWindow(GetDlgItem(dialog, IDC_INFO_COVER_PICK), !section.empty());
  EnableWindow(GetDlgItem(dialog, IDC_INFO_COVER_REMOVE), !section.empty() && !DiscCoverPath(section).empty());
}

// The user's cover, or none: the player is told to ask for the art again.
void ChangeCover(HWND dialog, bool pick) {
  const std::string section = CoverSection();
  if (section.empty()) return;
  if (pick) {
    const TCoverPick picked = PickDiscCover(dialog, section);
    if (picked == TCoverPick::Cancelled) return;
    SetDlgItemTextW(dialog, IDC_INFO_STATUS, picked == TCoverPick::NoImage     ? L"Not a JPEG or PNG image"
                                             : picked == TCoverPick::NotStored ? L"The cover could not be kept"
                                                                               : L"");
    if (picked != TCoverPick::Stored) return;
  } else if (!RemoveDiscCover(section)) {
    return;
  }
  ShowCover(dialog);
  if (InfoTarget && InfoTarget->OnCoverArrived()) InfoTarget->OnCoverArrived()(InfoShownDisc);
}

InfoBoxNames NamesOfTrack(const TDiscNames& names) {
  return InfoBoxNames{names.TrackTitles[InfoTrack], names.Artist, names.Album};
}

void TakeShownNames(const TDiscDescription& disc) {
  InfoShownDisc = disc;
  InfoShownRecord = InfoTarget ? InfoTarget->Record(disc) : nullptr;
  // An empty record (of no disc) when the store keeps none for this one.
  InfoShownDescribed = InfoShownRecord && InfoHasTrack && InfoShownRecord->Disc == InfoShownDisc;
  InfoShownValid = InfoShownDescribed && InfoShownRecord->Names.Valid;
  if (!InfoShownValid) {
    InfoShownNames = InfoBoxNames{};
    return;
  }
  InfoShownNames = NamesOfTrack(InfoShownRecord->Names);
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

// The drop-down, shown only when more than one release could name the disc.
void ShowCandidates(HWND dialog) {
  InfoCandidates.clear();
  if (InfoShownDescribed) InfoCandidates = InfoShownRecord->Candidates;
  InfoInUse = InfoPicked = InfoShownDescribed ? InfoShownRecord->ChosenCandidate : 0;
  HWND list = GetDlgItem(dialog, IDC_INFO_RELEASE);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // The list opens as wide as its longest line, past the box's edge if need be.
  const TControlTextWidth width(list);
  LONG widest = 0;
  for (const TReleaseCandidate& candidate : InfoCandidates) {
    const std::wstring label = WideFromUtf8(CandidateLabel(candidate));
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
    widest = std::max(widest, width.Of(label));
  }
  SendMessageW(list, CB_SETDROPPEDWIDTH, widest + 2 * GetSystemMetrics(SM_CXVSCROLL), 0);
  SendMessageW(list, CB_SETCURSEL, InfoInUse, 0);
  const int show = InfoCandidates.size() > 1 ? SW_SHOW : SW_HIDE;
  ShowWindow(list, show);
  ShowWindow(GetDlgItem(dialog, IDC_INFO_RELEASE_LABEL), show);
}

// Another release picked: the box shows its names at once.
void PickCandidate(HWND dialog) {
  LRESULT index = SendDlgItemMessageW(dialog, IDC_INFO_RELEASE, CB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<size_t>(index) >= InfoCandidates.size()) return;
  InfoPicked = static_cast<size_t>(index);
  InfoShownNames = NamesOfTrack(InfoCandidates[InfoPicked].Names);
  InfoShownValid = true;
  ShowNames(dialog);
}

void StartLookUp(HWND dialog) {
  if (!InfoTarget || !InfoHasTrack || InfoLookingUp) return;
  InfoTarget->LookUpOnRequest(InfoShownDisc);
  InfoLookingUp = true;
  EnableWindow(GetDlgItem(dialog, IDC_INFO_LOOKUP), FALSE);
  SetItemText(dialog, IDC_INFO_STATUS, "Looking up\u2026");
  SetTimer(dialog, kLookupTimer, kLookupPollMs, nullptr);
}

// The box's message loop goes on while the lookup runs; this looks at it.
void WatchLookUp(HWND dialog) {
  if (!InfoLookingUp) return;
  TDiscMetadata::TRequested state = InfoTarget->RequestedLookup();
  if (state == TDiscMetadata::TRequested::Running) return;
  KillTimer(dialog, kLookupTimer);
  InfoLookingUp = false;
  EnableWindow(GetDlgItem(dialog, IDC_INFO_LOOKUP), TRUE);
  if (state != TDiscMetadata::TRequested::Named) {
    SetItemText(dialog, IDC_INFO_STATUS, "Not found");
    return;
  }
  SetItemText(dialog, IDC_INFO_STATUS, "");
  TakeShownNames(InfoShownDisc);
  ShowNames(dialog);
  ShowCandidates(dialog);
  ShowCover(dialog);
}

void EndLookUp(HWND dialog) {
  if (!InfoLookingUp) return;
  KillTimer(dialog, kLookupTimer);
  InfoLookingUp = false;
  InfoTarget->CancelRequestedLookup();
}

void InitInfoBox(HWND dialog) {
  SendDlgItemMessageW(dialog, IDC_INFO_TRACK_NAME, EM_SETREADONLY, TRUE, 0);
  SetItemText(dialog, IDC_INFO_TRACK_NAME, Utf8FromAnsi(InfoTrackName));  // the host's ANSI name
  ShowNames(dialog);
  ShowCandidates(dialog);
  // Edited names can only be kept in the local database.
  EnableWindow(GetDlgItem(dialog, IDOK), CanStore());
  EnableWindow(GetDlgItem(dialog, IDC_INFO_LOOKUP), InfoTarget && InfoHasTrack);
  SetItemText(dialog, IDC_INFO_TEXT, InfoText);
  ShowCover(dialog);
  SetItemText(dialog, IDC_INFO_RIP, InfoRipText);
}

void StoreNames(HWND dialog) {
  if (!CanStore() || !InfoHasTrack) return;
  // The picked release first; what was typed over its names goes on top.
  if (InfoPicked != InfoInUse) InfoTarget->ChooseCandidate(InfoShownDisc, InfoPicked);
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
  // Nothing thrown may cross the dialog manager into the host: out of memory
  // for the names closes the box, or ends the watch of a lookup.
  switch (message) {
    case WM_INITDIALOG:
      try {
        InitInfoBox(dialog);
      } catch (...) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    case WM_TIMER:
      if (wparam != kLookupTimer) return TRUE;
      try {
        WatchLookUp(dialog);
      } catch (...) {
        KillTimer(dialog, kLookupTimer);
        InfoLookingUp = false;
        SetDlgItemTextW(dialog, IDC_INFO_STATUS, L"Not found");
      }
      return TRUE;
    case WM_DESTROY:
      DropShownCover(dialog, IDC_INFO_COVER);
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const bool closing = id == IDOK || id == IDCANCEL;
      const bool clicked = HIWORD(wparam) == BN_CLICKED;
      const bool look_up = id == IDC_INFO_LOOKUP && clicked;
      const bool pick = id == IDC_INFO_RELEASE && HIWORD(wparam) == CBN_SELCHANGE;
      const bool cover = (id == IDC_INFO_COVER_PICK || id == IDC_INFO_COVER_REMOVE) && clicked;
      if (!closing && !look_up && !pick && !cover) return FALSE;
      try {
        if (look_up) StartLookUp(dialog);
        if (pick) PickCandidate(dialog);
        if (cover) ChangeCover(dialog, id == IDC_INFO_COVER_PICK);
        // Closing the box ends the lookup it asked for.
        if (closing) EndLookUp(dialog);
        if (id == IDOK) StoreNames(dialog);
      } catch (...) {
        // Out of memory for a name: what was stored so far stays.
      }
      if (closing) EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void ShowInfoBox(HWND parent, const TTrackName& track, TDiscMetadata* info, const TDiscTOC& toc,
                 const TDiscDescription& disc, const std::string& rip_text) {
  // One box at a time, whichever thread asks: its track and names are module-wide.
  if (InfoBoxOpen.exchange(true)) return;
  InfoTrackName = track.file;
  InfoTrack = track.track;
  InfoHasTrack = InfoBoxHasTrack(toc, InfoTrack);
  InfoTarget = info;
  InfoText = InfoBoxText(toc, InfoTrack, RipVerdictText({track.drive, disc.DiscSerial}, InfoTrack));
  InfoRipText = rip_text;
  // The box shows the names as they are when it opens, a finished lookup's included.
  TakeShownNames(disc);
  InfoLookingUp = false;
  DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_INFO_BOX), parent, InfoBoxDialogProc, 0);
  InfoShownRecord = nullptr;
  InfoBoxOpen = false;
}
