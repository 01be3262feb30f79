// The About box, which the host's About callback opens.
#pragma once

#include <windows.h>

#include <string>

// Runs the About box modally, owned by `owner`; returns when it has closed.
void ShowAboutBox(HWND owner, const std::string& host_name, const std::string& version);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
