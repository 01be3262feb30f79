// The CDDB settings page of the configuration dialog. It shows ConfigTarget's
// lookup settings and writes nothing itself: the dialog's OK reads its
// controls back.
#pragma once

#include <windows.h>

#include <string>

struct TConfigurationValues;

INT_PTR CALLBACK CDDBPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Enables the page's controls as its check boxes and radio buttons allow.
void ApplyCDDBPageRules(HWND page);
// The text of one of the page's edit controls, at most 2047 characters.
std::string GetCDDBPageText(int id);
// The configuration dialog's OK: the page's controls into the lookup settings,
// disabled ones included.
void StoreCDDBPage(TConfigurationValues& values);
