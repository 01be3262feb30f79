// The read-options dialog of one drive (template IDD_READ_OPTIONS). It edits
// SelectedDrive and lists the ASPI devices of ConfigTarget (config_dialog_state.h);
// OK writes the record and stores it in the settings at once, Cancel leaves
// it untouched.
#pragma once

#include <windows.h>

INT_PTR CALLBACK ReadOptionsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Enables the ASPI device list only while "ASPI" is the chosen interface.
void UpdateDeviceComboState(HWND dialog);
