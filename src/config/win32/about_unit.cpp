/*
 * Fills and runs the modal About box. ShowAboutBox builds the title and version lines into
 * module-wide strings, which must be ready before the dialog starts, because the procedure copies
 * them into its controls on WM_INITDIALOG. The web and mail lines come from constants and are made
 * on the spot.
 */
#include "config/win32/about_unit.h"

#include "common/version.h"
#include "common/win32/module_instance.h"
#include "config/about_text.h"
#include "resources/resource.h"

namespace {

// Kept for the module's lifetime; rebuilt at every call.
std::string AboutTitleLine;
std::string AboutVersionLine;

}  // namespace

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, IDC_ABOUT_TITLE, AboutTitleLine.c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_VERSION, AboutVersionLine.c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_WEB, MakeAboutWebLine(kProjectUrl).c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_MAIL, MakeAboutMailLine(kProjectMail).c_str());
      return TRUE;
    case WM_COMMAND: {
      const WORD id = LOWORD(wparam);
      // Escape and the title bar's close button arrive as IDCANCEL too.
      if (id != IDOK && id != IDCANCEL) return FALSE;
      EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void ShowAboutBox(HWND owner, const std::string& host_name, const std::string& version) {
  AboutTitleLine = MakeAboutTitleLine(host_name);
  AboutVersionLine = MakeAboutVersionLine(version);
  DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDialogProc, 0);
}
