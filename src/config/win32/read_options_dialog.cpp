/*
 * Edits one drive's read options and looks up the drive's identity and read offset in the
 * background. Opening fills the controls from SelectedDrive and starts a finder for the identity;
 * the two offset buttons replace it with a finder for the offset. Each kFinderChanged message
 * makes the dialog copy the current finder's state into its controls. Finders work from a copy of
 * the drive's record with the choices on screen, and the record itself changes only on OK.
 * g_finder holds one finder at most and is let go when the finder is done or the dialog is
 * destroyed.
 */
#include "config/win32/read_options_dialog.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "common/version.h"
#include "config/read_options.h"
#include "config/win32/config_dialog_state.h"
#include "config/win32/settings_holder.h"
#include "metadata/accuraterip/win32/read_offset_finder.h"
#include "resources/resource.h"

namespace {

// Sent by the finder's thread after each of its steps.
constexpr UINT kFinderChanged = WM_APP + 1;

// The finder the open dialog started last (one read-options dialog at a
// time, on the host's thread); which button started it.
std::shared_ptr<TOffsetFinder> g_finder;
// The id of the button that now reads "Stop"; 0 while the identity is being looked up or no finder
// is held.
int g_finder_button = 0;

void AddComboItem(HWND dialog, int id, const std::string& text) {
  SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

template <typename Names>
void AddComboItems(HWND dialog, int id, const Names& names) {
  for (const char* name : names) AddComboItem(dialog, id, name);
}

// Selects an item, or clears the selection when the index names none of them.
void SelectComboItem(HWND dialog, int id, int index) {
  // Setting -1 clears the selection. In a list of two devices, number 1 is selected, while 2 or
  // 255 leaves the box blank instead of showing a wrong device.
  const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
}

// No selection becomes kNoChoice, which keeps it apart from a real item index when the choices are
// applied.
int ComboChoice(HWND dialog, int id) {
  const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? kNoChoice : static_cast<int>(index);
}

std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  const int length = GetWindowTextLengthA(control);
  // One character more than the text, for the terminating zero. The resize then cuts the string to
  // what was really copied, as the reported length may be larger than the text.
  std::string text(length + 1, '\0');
  text.resize(GetWindowTextA(control, &text[0], length + 1));
  return text;
}

void ShowDrive(HWND dialog, const TDrive& drive, const TAspiDeviceTable& devices) {
  SetWindowTextA(dialog, ("Drive " + drive.Root + " read options").c_str());

  AddComboItems(dialog, IDC_INTERFACE, InterfaceNames);
  for (uint32_t sectors : BufferSizeChoices) AddComboItem(dialog, IDC_BUFFER_SIZE, BufferSizeLabel(sectors));
  for (unsigned device = 0; device < AspiDeviceEntries(devices); ++device)
    AddComboItem(dialog, IDC_ASPI_DEVICE, AspiDeviceNameText(devices, device));
  AddComboItems(dialog, IDC_COMMAND_STYLE, CommandStyleNames);
  AddComboItems(dialog, IDC_SPEED, SpeedNames);

  // The lists must be filled before this point, since SelectComboItem checks each index against
  // the number of items.
  SelectComboItem(dialog, IDC_INTERFACE, drive.Interface);
  SelectComboItem(dialog, IDC_BUFFER_SIZE, BufferSizeChoiceIndex(drive.BufferSize));
  SelectComboItem(dialog, IDC_ASPI_DEVICE, drive.DeviceNumber);
  SelectComboItem(dialog, IDC_COMMAND_STYLE, drive.CommandStyle);
  SelectComboItem(dialog, IDC_SPEED, SpeedChoiceIndex(drive.Speed));
  SetDlgItemInt(dialog, IDC_READ_RETRIES, drive.ReadRetries, FALSE);
  CheckDlgButton(dialog, IDC_IGNORE_READ_ERRORS, drive.IgnoreReadErrors ? BST_CHECKED : BST_UNCHECKED);
  // TRUE makes the field show a signed number: -30 passes through the cast as 4294967266 and still
  // appears as -30.
  SetDlgItemInt(dialog, IDC_READ_OFFSET, static_cast<UINT>(drive.ReadOffset), TRUE);
  CheckDlgButton(dialog, IDC_SECURE_READ, drive.SecureRead ? BST_CHECKED : BST_UNCHECKED);
  // Comes after the interface has been selected, because it reads that selection.
  UpdateDeviceComboState(dialog);
}

// The drive's record as the dialog's controls now say.
void ReadChoices(HWND dialog, TDrive& drive) {
  ReadOptionChoices choices;
  choices.interface_index = ComboChoice(dialog, IDC_INTERFACE);
  choices.buffer_size_index = ComboChoice(dialog, IDC_BUFFER_SIZE);
  choices.device_index = ComboChoice(dialog, IDC_ASPI_DEVICE);
  choices.command_style_index = ComboChoice(dialog, IDC_COMMAND_STYLE);
  // The speed box's edit field is never read: only a chosen item counts.
  choices.speed_index = ComboChoice(dialog, IDC_SPEED);
  choices.read_retries_text = ControlText(dialog, IDC_READ_RETRIES);
  choices.ignore_read_errors = IsDlgButtonChecked(dialog, IDC_IGNORE_READ_ERRORS) == BST_CHECKED;
  choices.read_offset_text = ControlText(dialog, IDC_READ_OFFSET);
  choices.secure_read = IsDlgButtonChecked(dialog, IDC_SECURE_READ) == BST_CHECKED;
  ApplyReadOptionChoices(choices, drive);
}

// The record in the draft is updated first and then handed on at once, so a later Cancel in the
// configuration dialog does not take these options back.
void StoreDrive(HWND dialog, TDrive& drive) {
  ReadChoices(dialog, drive);
  StoreDriveOptions(drive);
}

const char* kFromListText = "From the list";
const char* kFromDiscText = "From the disc";

// Undoes what StartFinder did to the buttons: one had its label changed, the other was disabled.
void ShowFinderIdle(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_OFFSET_FROM_LIST, kFromListText);
  SetDlgItemTextA(dialog, IDC_OFFSET_FROM_DISC, kFromDiscText);
  EnableWindow(GetDlgItem(dialog, IDC_OFFSET_FROM_LIST), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_OFFSET_FROM_DISC), TRUE);
}

// Lets go of the finder under way: it ends at its next step, and tells this
// dialog nothing more.
void DropFinder() {
  if (g_finder) g_finder->Abandon();
  g_finder.reset();
  g_finder_button = 0;
}

// Starts finding what the drive is, or its offset, with the options the
// dialog shows; button (0 for the drive's identity) turns into "Stop".
void StartFinder(HWND dialog, TOffsetFinding what, int button) {
  // The old finder goes first, so that two never report to the dialog at the same time.
  DropFinder();
  if (!SelectedDrive || !ConfigTarget) return;
  // The copy lets the finder use choices that are not saved yet, without touching the drive's
  // record.
  TDrive chosen = *SelectedDrive;
  ReadChoices(dialog, chosen);
  TOffsetFinderSetup setup;
  setup.What = what;
  // "D:\" becomes "D:".
  setup.Drive = chosen.Root.substr(0, 2);
  setup.Interface = chosen.Interface;
  setup.DeviceNumber = chosen.DeviceNumber;
  setup.AspiDevices = ConfigTarget->AspiDevices;
  setup.CommandStyle = chosen.CommandStyle;
  setup.ReadRetries = static_cast<int>(chosen.ReadRetries);
  const TConfigurationValues& values = ConfigTarget->Values;
  setup.Service.Address = values.AccurateRipAddress;
  setup.Service.UseProxy = values.UseProxy;
  setup.Service.ProxyAddress = values.ProxyAddress;
  setup.Service.Version = VANTREL_VERSION;
  g_finder = TOffsetFinder::Start(setup, dialog, kFinderChanged);
  // DropFinder has already set the button to 0 and the labels have not been changed yet, so only
  // the message is needed.
  if (!g_finder) {
    SetDlgItemTextA(dialog, IDC_OFFSET_STATUS, "No thread could be started to look.");
    return;
  }
  g_finder_button = button;
  // An identity lookup leaves the status text and both buttons alone, so the user can start an
  // offset search while it runs.
  if (button == 0) return;
  SetDlgItemTextA(dialog, IDC_OFFSET_STATUS, g_finder->State().Status.c_str());
  SetDlgItemTextA(dialog, button, "Stop");
  const int other = button == IDC_OFFSET_FROM_LIST ? IDC_OFFSET_FROM_DISC : IDC_OFFSET_FROM_LIST;
  EnableWindow(GetDlgItem(dialog, other), FALSE);
}

void ShowFinderState(HWND dialog) {
  // Should a message arrive after its finder was dropped, it finds none here or shows the state of
  // the finder that followed.
  if (!g_finder) return;
  const TOffsetFinderState state = g_finder->State();
  if (!state.Identity.empty()) SetDlgItemTextA(dialog, IDC_DRIVE_IDENTITY, ("Drive: " + state.Identity).c_str());
  if (g_finder_button != 0) SetDlgItemTextA(dialog, IDC_OFFSET_STATUS, state.Status.c_str());
  // The offset goes into the edit field only; it reaches the drive's record when OK reads that
  // field.
  if (state.Found) SetDlgItemInt(dialog, IDC_READ_OFFSET, static_cast<UINT>(state.Offset), TRUE);
  if (!state.Done) return;
  g_finder.reset();
  g_finder_button = 0;
  ShowFinderIdle(dialog);
}

void OnFinderButton(HWND dialog, int button) {
  if (g_finder && g_finder_button == button) {
    // The finder is kept, unlike in DropFinder, so its last status is still shown; the buttons
    // return to idle once its state says Done.
    g_finder->Stop();
    return;
  }
  StartFinder(dialog, button == IDC_OFFSET_FROM_LIST ? TOffsetFinding::FromList : TOffsetFinding::FromDisc, button);
}

INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!SelectedDrive || !ConfigTarget) {
        EndDialog(dialog, IDCANCEL);  // opened without a drive to edit
        return TRUE;
      }
      ShowDrive(dialog, *SelectedDrive, ConfigTarget->AspiDevices);
      SetDlgItemTextA(dialog, IDC_DRIVE_IDENTITY, "Drive: asking it what it is...");
      // Must follow ShowDrive, because StartFinder reads its options from the controls.
      StartFinder(dialog, TOffsetFinding::Identity, 0);
      return FALSE;  // the dialog manager sets the initial focus
    case kFinderChanged:
      ShowFinderState(dialog);
      return TRUE;
    case WM_DESTROY:
      // OK and Cancel both lead here, so the finder is abandoned however the dialog closes.
      DropFinder();
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_INTERFACE && HIWORD(wparam) == CBN_SELENDOK) {
        UpdateDeviceComboState(dialog);
        return TRUE;
      }
      if ((LOWORD(wparam) == IDC_OFFSET_FROM_LIST || LOWORD(wparam) == IDC_OFFSET_FROM_DISC) &&
          HIWORD(wparam) == BN_CLICKED) {
        OnFinderButton(dialog, LOWORD(wparam));
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        // If storing throws, EndDialog is not reached and the dialog stays open with the user's
        // input.
        if (SelectedDrive) StoreDrive(dialog, *SelectedDrive);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMUPDOWN*>(lparam);
      if (change && change->hdr.code == static_cast<UINT>(UDN_DELTAPOS) &&
          change->hdr.idFrom == IDC_READ_RETRIES_ARROWS) {
        // Steps from the text in the field, so a number typed by hand is where the arrows
        // continue.
        const uint32_t shown = SteppedReadRetries(ControlText(dialog, IDC_READ_RETRIES), change->iDelta);
        SetDlgItemInt(dialog, IDC_READ_RETRIES, shown, FALSE);
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void UpdateDeviceComboState(HWND dialog) {
  const bool aspi = SendDlgItemMessageA(dialog, IDC_INTERFACE, CB_GETCURSEL, 0, 0) == kInterfaceAspi;
  // A disabled device box keeps its selection, and ReadChoices still reads it.
  EnableWindow(GetDlgItem(dialog, IDC_ASPI_DEVICE), aspi);
}

INT_PTR CALLBACK ReadOptionsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return HandleMessage(dialog, message, wparam, lparam);
  } catch (...) {
    return FALSE;  // out of memory for a control text: leave the message to the dialog manager
  }
}
