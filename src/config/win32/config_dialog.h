// The configuration dialog (the host's Config callback): a tab control over two
// child pages, General (reader priority and the drive list, from which the
// read-options dialog opens) and CDDB (cddb_page.h). It edits a copy of the
// settings (config_dialog_state.h): OK stores both pages into the settings,
// Cancel drops the pages' edits; a drive's read options are stored as soon as
// their own dialog closes with OK.
#pragma once

#include <windows.h>

struct TSettingsDraft;

// The pages of the open configuration dialog; null while none is open.
extern HWND GeneralPage;
extern HWND CDDBPage;

// Runs the dialog modally, owned by `owner`, on `draft`, a copy of the
// settings; returns when it has closed. Does nothing while a configuration
// dialog is already open.
void ShowConfigDialog(HWND owner, TSettingsDraft& draft);
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Refills the General page's drive list from ConfigTarget; no line stays selected.
void FillDriveList(HWND page);
