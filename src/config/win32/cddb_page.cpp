/*
 * Moves the lookup settings between a TConfigurationValues and the controls of the CDDB page, and
 * enables or disables controls to suit the switches. On WM_INITDIALOG the page is filled from
 * ConfigTarget and the enabling rules run once; after that a click on one of the switches runs
 * them again. StoreCDDBPage reads the controls back through the module-wide CDDBPage handle, so it
 * has to run before the page is destroyed.
 */
#include "config/win32/cddb_page.h"

#include "config/cddb_page_rules.h"
#include "config/win32/config_dialog.h"
#include "config/win32/config_dialog_state.h"
#include "resources/resource.h"

namespace {

constexpr int kTextBuffer = 2048;  // characters, the terminating zero included

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void Check(HWND page, int id, bool checked) {
  CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND page, int id, bool enabled) { EnableWindow(GetDlgItem(page, id), enabled); }

void ShowSettings(HWND page, const TConfigurationValues& values) {
  Check(page, IDC_USE_CDDB, values.UseCDDB);
  Check(page, IDC_USE_LOCAL_CDDB, values.UseLocalCDDB);
  Check(page, IDC_USE_PROXY, values.UseProxy);
  Check(page, IDC_USE_CD_TEXT, values.UseCDText);
  // Any value but 0 shows as HTTP, so a Protocol of 5 would come back from StoreCDDBPage as 1.
  Check(page, values.Protocol == 0 ? IDC_PROTOCOL_NATIVE : IDC_PROTOCOL_HTTP, true);
  SetDlgItemTextA(page, IDC_CDDB_ADDRESS, values.CDDBAddress.c_str());
  SetDlgItemTextA(page, IDC_PROXY_ADDRESS, values.ProxyAddress.c_str());
  SetDlgItemTextA(page, IDC_TITLE_FORMAT, values.TitleFormat.c_str());
  Check(page, IDC_USE_MUSICBRAINZ, values.UseMusicBrainz);
  SetDlgItemTextA(page, IDC_MUSICBRAINZ_ADDRESS, values.MusicBrainzAddress.c_str());
  Check(page, IDC_USE_COVER_ART, values.UseCoverArt);
  SetDlgItemTextA(page, IDC_CONTACT_EMAIL, values.ContactEmail.c_str());
  Check(page, IDC_USE_ACCURATERIP, values.UseAccurateRip);
}

// The controls whose click can change what is enabled. IDC_USE_COVER_ART is left out because no
// enabling rule takes it as input.
bool IsSwitch(int id) {
  return id == IDC_USE_CDDB || id == IDC_USE_LOCAL_CDDB || id == IDC_USE_PROXY || id == IDC_USE_CD_TEXT ||
         id == IDC_PROTOCOL_NATIVE || id == IDC_PROTOCOL_HTTP || id == IDC_USE_MUSICBRAINZ ||
         id == IDC_USE_ACCURATERIP;
}

}  // namespace

// Takes the page as an argument instead of using CDDBPage: the first call comes during
// WM_INITDIALOG, before CreateDialogParamA has returned the handle that CDDBPage is set from.
void ApplyCDDBPageRules(HWND page) {
  CDDBPageChecks checks;
  checks.use_cddb = Checked(page, IDC_USE_CDDB);
  checks.use_local = Checked(page, IDC_USE_LOCAL_CDDB);
  checks.use_proxy = Checked(page, IDC_USE_PROXY);
  checks.http = Checked(page, IDC_PROTOCOL_HTTP);
  checks.use_cd_text = Checked(page, IDC_USE_CD_TEXT);
  checks.use_musicbrainz = Checked(page, IDC_USE_MUSICBRAINZ);
  checks.use_accuraterip = Checked(page, IDC_USE_ACCURATERIP);
  const CDDBPageEnabling enabling = CDDBPageEnablingFor(checks);
  Enable(page, IDC_USE_PROXY, enabling.use_proxy);
  Enable(page, IDC_CDDB_ADDRESS, enabling.cddb_address);
  Enable(page, IDC_PROXY_ADDRESS, enabling.proxy_address);
  Enable(page, IDC_PROTOCOL_NATIVE, enabling.protocol);
  Enable(page, IDC_PROTOCOL_HTTP, enabling.protocol);
  Enable(page, IDC_TITLE_FORMAT, enabling.title_format);
  Enable(page, IDC_MUSICBRAINZ_ADDRESS, enabling.musicbrainz_address);
}

std::string GetCDDBPageText(int id) {
  char text[kTextBuffer] = {};
  // Without a page the zeroed buffer stays as it is and the result is empty.
  if (CDDBPage) SendDlgItemMessageA(CDDBPage, id, WM_GETTEXT, kTextBuffer, reinterpret_cast<LPARAM>(text));
  text[kTextBuffer - 1] = '\0';
  return text;
}

// CoverArtAddress and AccurateRipAddress have no control on this page and keep the values they
// had.
void StoreCDDBPage(TConfigurationValues& values) {
  if (!CDDBPage) return;  // a page that was never created has nothing to give
  values.UseCDDB = Checked(CDDBPage, IDC_USE_CDDB);
  values.UseLocalCDDB = Checked(CDDBPage, IDC_USE_LOCAL_CDDB);
  values.UseProxy = Checked(CDDBPage, IDC_USE_PROXY);
  values.UseCDText = Checked(CDDBPage, IDC_USE_CD_TEXT);
  values.Protocol = Checked(CDDBPage, IDC_PROTOCOL_NATIVE) ? 0 : 1;
  values.CDDBAddress = GetCDDBPageText(IDC_CDDB_ADDRESS);
  values.ProxyAddress = GetCDDBPageText(IDC_PROXY_ADDRESS);
  values.TitleFormat = GetCDDBPageText(IDC_TITLE_FORMAT);
  values.UseMusicBrainz = Checked(CDDBPage, IDC_USE_MUSICBRAINZ);
  values.MusicBrainzAddress = GetCDDBPageText(IDC_MUSICBRAINZ_ADDRESS);
  values.UseCoverArt = Checked(CDDBPage, IDC_USE_COVER_ART);
  values.ContactEmail = GetCDDBPageText(IDC_CONTACT_EMAIL);
  values.UseAccurateRip = Checked(CDDBPage, IDC_USE_ACCURATERIP);
}

INT_PTR CALLBACK CDDBPageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        if (ConfigTarget) ShowSettings(page, ConfigTarget->Values);
        // Setting check marks from code sends no BN_CLICKED, so the rules must be run here by hand
        // to match the settings just shown.
        ApplyCDDBPageRules(page);
        return TRUE;
      case WM_COMMAND:
        // Check boxes and radio buttons report every change, by mouse or key.
        if (HIWORD(wparam) != BN_CLICKED || !IsSwitch(LOWORD(wparam))) return FALSE;
        ApplyCDDBPageRules(page);
        return TRUE;
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;  // out of memory for a setting's text: nothing may reach the dialog manager
  }
}
