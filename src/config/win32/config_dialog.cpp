#include "config/win32/config_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "common/win32/control_text_width.h"
#include "common/win32/module_instance.h"
#include "config/read_options.h"
#include "config/win32/cddb_page.h"
#include "config/win32/config_dialog_state.h"
#include "config/win32/settings_holder.h"
#include "config/win32/read_options_dialog.h"
#include "resources/resource.h"

HWND GeneralPage = nullptr;
HWND CDDBPage = nullptr;

namespace {

void InsertTab(HWND dialog, int index, const char* text) {
  TCITEMA tab{};
  tab.mask = TCIF_TEXT;
  // The structure wants a non-const pointer, but inserting a tab only reads the text.
  tab.pszText = const_cast<char*>(text);
  SendDlgItemMessageA(dialog, IDC_CONFIG_TABS, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&tab));
}

// Returns as soon as the page exists, or null on failure, which the users of the handles check
// for. The page gets its WM_INITDIALOG before this returns, so ConfigTarget must already be set,
// while GeneralPage or CDDBPage is not assigned yet; page initialisation therefore has to use its
// own window argument.
HWND CreatePage(HWND dialog, int template_id, DLGPROC procedure) {
  return CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(template_id), dialog, procedure, 0);
}

void ShowPage(HWND page) {
  if (!page) return;
  ShowWindow(page, SW_SHOW);
  // The page and the tab control share the dialog as parent, so the page is raised to keep the tab
  // control from covering it.
  BringWindowToTop(page);
}

void HidePage(HWND page) {
  if (page) ShowWindow(page, SW_HIDE);
}

// Hides both pages, then shows the one whose number matches the InsertTab order: 0 is General, 1
// is CDDB. With no tab selected TCM_GETCURSEL answers -1 and both stay hidden.
void ShowSelectedTab(HWND dialog) {
  HidePage(GeneralPage);
  HidePage(CDDBPage);
  HWND tabs = GetDlgItem(dialog, IDC_CONFIG_TABS);
  SetFocus(tabs);
  const LRESULT selected = SendMessageA(tabs, TCM_GETCURSEL, 0, 0);
  if (selected == 0) ShowPage(GeneralPage);
  if (selected == 1) ShowPage(CDDBPage);
}

void InitConfigDialog(HWND dialog) {
  InsertTab(dialog, 0, "General");
  InsertTab(dialog, 1, "CDDB");
  GeneralPage = CreatePage(dialog, IDD_GENERAL_PAGE, GeneralPageProc);
  CDDBPage = CreatePage(dialog, IDD_CDDB_PAGE, CDDBPageProc);
  ShowPage(GeneralPage);
}

// OK: the pages into the settings, which hand the lookup settings on to the
// disc metadata object. A page that could not be created keeps its
// settings as they were.
void StorePages() {
  if (!ConfigTarget) return;
  TConfigurationValues& values = ConfigTarget->Values;
  if (GeneralPage) {
    values.Priority = static_cast<int32_t>(SendDlgItemMessageA(GeneralPage, IDC_PRIORITY, TBM_GETPOS, 0, 0));
    values.DeEmphasis = IsDlgButtonChecked(GeneralPage, IDC_DEEMPHASIS) == BST_CHECKED;
  }
  StoreCDDBPage(values);
  StorePageSettings(values);
}

// Destroys the pages and clears their handles before ending the dialog. The functions that use
// these handles test them for null, so a handle left set would send them to a destroyed window.
void CloseConfigDialog(HWND dialog, int result) {
  if (GeneralPage) DestroyWindow(GeneralPage);
  if (CDDBPage) DestroyWindow(CDDBPage);
  GeneralPage = nullptr;
  CDDBPage = nullptr;
  EndDialog(dialog, result);
}

void InitGeneralPage(HWND page) {
  const int32_t priority = ConfigTarget ? ConfigTarget->Values.Priority : kLowestPriority;
  SendDlgItemMessageA(page, IDC_PRIORITY, TBM_SETRANGE, TRUE, MAKELPARAM(kLowestPriority, kHighestPriority));
  SendDlgItemMessageA(page, IDC_PRIORITY, TBM_SETPOS, TRUE,
                      std::clamp<int32_t>(priority, kLowestPriority, kHighestPriority));
  const bool deemphasis = ConfigTarget ? ConfigTarget->Values.DeEmphasis : true;
  CheckDlgButton(page, IDC_DEEMPHASIS, deemphasis ? BST_CHECKED : BST_UNCHECKED);
  FillDriveList(page);
}

// Each line carries its drive's index, so the line picked always names its drive.
void ConfigureSelectedDrive(HWND page) {
  if (!ConfigTarget) return;
  const LRESULT line = SendDlgItemMessageA(page, IDC_DRIVE_LIST, LB_GETCURSEL, 0, 0);
  if (line == LB_ERR) return;
  const LRESULT index = SendDlgItemMessageA(page, IDC_DRIVE_LIST, LB_GETITEMDATA, line, 0);
  TConfigurationValues& values = ConfigTarget->Values;
  // The index comes back from the list as item data, so it is checked before it addresses Drives.
  // LB_ERR is negative and stops here as well.
  if (index < 0 || static_cast<uint32_t>(index) >= std::min<uint32_t>(values.DriveCount, kMaxDrives)) return;
  // Points into Values for the length of the modal call only. It must be set before the dialog
  // opens, because the read-options dialog cancels itself when it finds null.
  SelectedDrive = &values.Drives[index];
  DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_READ_OPTIONS), page, ReadOptionsDialogProc, 0);
  SelectedDrive = nullptr;
  // The lines are built from the drive records, which the dialog may have changed.
  FillDriveList(page);
}

// A double-click on a drive line and the configure button lead to the same action; other
// notifications of the list, such as a changed selection, are not taken.
bool IsConfigureAction(WPARAM wparam) {
  const int id = LOWORD(wparam);
  return (id == IDC_DRIVE_LIST && HIWORD(wparam) == LBN_DBLCLK) || id == IDC_CONFIGURE_DRIVE;
}

}  // namespace

void FillDriveList(HWND page) {
  HWND list = GetDlgItem(page, IDC_DRIVE_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  if (!ConfigTarget) return;
  const TConfigurationValues& values = ConfigTarget->Values;
  const TControlTextWidth width(list);
  LONG widest = 0;
  for (uint32_t i = 0; i < std::min<uint32_t>(values.DriveCount, kMaxDrives); ++i) {
    const std::string line = DriveListLine(values.Drives[i], ConfigTarget->AspiDevices);
    const LRESULT added = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (added >= 0) SendMessageA(list, LB_SETITEMDATA, added, i);
    widest = std::max(widest, width.Of(line));
  }
  // A drive's product name can make its line wider than the list: the list
  // then scrolls sideways to the end of it (the margin is the item's own).
  SendMessageA(list, LB_SETHORIZONTALEXTENT, widest + 2 * GetSystemMetrics(SM_CXEDGE), 0);
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      try {
        InitConfigDialog(dialog);
      } catch (...) {
        CloseConfigDialog(dialog, IDCANCEL);  // nothing thrown may cross the dialog manager
      }
      return TRUE;  // the dialog manager sets the initial focus
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header && header->idFrom == IDC_CONFIG_TABS && header->code == static_cast<UINT>(TCN_SELCHANGE))
        ShowSelectedTab(dialog);
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id != IDOK && id != IDCANCEL) return FALSE;
      try {
        if (id == IDOK) StorePages();
      } catch (...) {
        // Out of memory for a text: the settings stay as far as they were copied.
      }
      CloseConfigDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        InitGeneralPage(page);
        return TRUE;
      case WM_COMMAND:
        if (!IsConfigureAction(wparam)) return FALSE;
        ConfigureSelectedDrive(page);
        return TRUE;
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;  // out of memory for a drive line: the list stays short
  }
}

void ShowConfigDialog(HWND owner, TSettingsDraft& draft) {
  // One dialog at a time: its pages and selected drive are module-wide.
  if (ConfigTarget) return;
  ConfigTarget = &draft;
  DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_CONFIGURATION), owner, ConfigDialogProc, 0);
  ConfigTarget = nullptr;
}
