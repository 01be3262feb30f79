// Drives the plug-in's modal dialogs from a test, the way a user would, through
// window messages. Needs a display (run under xvfb-run).
//
//   PrepareDialogHost();                            // once, before the first window
//   DialogSession session([&] { record->About(nullptr); });
//   HWND box = session.WaitForDialog("About Vantrel");
//   EXPECT_EQ(ControlText(box, IDC_ABOUT_VERSION), "Version 3.00");
//   SaveScreenshot(box, "about_box");               // build/win32/screenshots/about_box.png
//   Click(box, IDOK);
//   EXPECT_TRUE(session.WaitForClose());
//
// The opening call runs on a thread of the session's own, which then sits in the
// dialog's modal loop. The helpers below send their messages to that thread, which
// handles them before SendMessage returns, so each action has taken effect when the
// helper returns. Actions that open a nested modal dialog must not wait for it to
// close: use the *Later forms, then WaitForDialog for the new one.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Readies the test program as a host process for dialogs; call it before the first
// window of the process is created. It registers the standard, tab, trackbar and
// up-down window classes (the plug-in relies on its host for that and never does it
// itself) and makes Wine's windows unmanaged: Xvfb has no window manager, so Wine
// would wait two seconds for one at every window it hides and draw no frames.
// The window setting is stored in the Wine prefix of the build tree.
bool PrepareDialogHost();

class DialogSession {
 public:
  explicit DialogSession(std::function<void()> open);
  // Cancels whatever dialogs are still open and waits for the opening call to return.
  ~DialogSession();
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;

  // The session thread's visible, enabled top-level dialog (the innermost modal one),
  // with the given caption when one is named; nullptr when none shows up in time.
  HWND WaitForDialog(const char* caption = nullptr, DWORD timeout_ms = 5000);
  // True once the opening call has returned.
  bool WaitForClose(DWORD timeout_ms = 5000);
  DWORD ThreadId() const { return thread_id_; }

 private:
  static DWORD WINAPI Run(void* self);
  std::function<void()> open_;
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
};

// Reading.
std::string WindowText(HWND window);
std::string ControlText(HWND dialog, int id);
std::wstring ControlTextW(HWND dialog, int id);  // a Unicode control's text as it is
bool IsControlEnabled(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);  // BST_CHECKED
std::vector<std::string> ComboItems(HWND dialog, int id);
int ComboSelection(HWND dialog, int id);  // CB_ERR (-1) when none
std::vector<std::string> ListItems(HWND dialog, int id);
int ListSelection(HWND dialog, int id);  // LB_ERR (-1) when none
int TrackbarPosition(HWND dialog, int id);
// The child dialog (a page) of `dialog` that holds a control with this id.
HWND FindChildDialogWith(HWND dialog, int control_id);

// Acting.
void Click(HWND dialog, int id);       // BM_CLICK: checks, radios and push buttons
void ClickLater(HWND dialog, int id);  // the same, posted
// Replaces the text by typing it character by character (so ES_NUMBER filters it);
// for a combo box with an edit field, types into that field.
void TypeText(HWND dialog, int id, const std::string& text);
// The same with wide characters, for Unicode controls.
void TypeTextW(HWND dialog, int id, const std::wstring& text);
// Chooses an item as from the opened list: selection, then CBN_SELCHANGE,
// CBN_SELENDOK and CBN_CLOSEUP to the owner.
void ChooseComboItem(HWND dialog, int id, int index);
void SelectListItem(HWND dialog, int id, int index);      // with LBN_SELCHANGE
void DoubleClickListItemLater(HWND dialog, int id, int index);  // with LBN_DBLCLK, posted
// Moves the thumb as a drag would end: the position, then WM_HSCROLL to the owner.
void MoveTrackbar(HWND dialog, int id, int position);
// Presses and releases the mouse on the upper or lower arrow of an up-down control.
void PressUpDownArrow(HWND dialog, int id, bool up);
// Selects a tab as a click on it would: TCN_SELCHANGING, the selection, TCN_SELCHANGE.
void SelectTab(HWND dialog, int id, int index);
