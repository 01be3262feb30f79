/*
 * Opens modal dialogs on a thread of their own and works them from the test's thread through
 * window messages. A DialogSession starts that thread and finds its dialogs by going through the
 * thread's windows; the window it returns is then passed to the free functions, which look up a
 * control by its id and read it or act on it. Actions reach their control through UsableControl,
 * so on a missing or disabled one they do nothing and report nothing. A selection or position set
 * by message does not notify the owner, so those helpers send the notification themselves.
 */
#include "win32/dialog_driver.h"

#include <commctrl.h>

#include <cstring>

namespace {

constexpr DWORD kPollMs = 10;

std::string ClassName(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// "#32770" is the window class the system gives to dialog boxes.
bool IsDialogWindow(HWND window) { return ClassName(window) == "#32770"; }

struct DialogSearch {
  const char* caption;
  HWND found;
};

// Returning TRUE goes on to the next window, FALSE ends the search. A modal dialog disables its
// owner while it is open, so of several nested dialogs only the innermost is enabled and matches.
// A null caption matches whatever dialog that is.
BOOL CALLBACK MatchModalDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  if (!IsDialogWindow(window) || !IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  if (search->caption && WindowText(window) != search->caption) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindModalDialog(DWORD thread_id, const char* caption) {
  DialogSearch search{caption, nullptr};
  EnumThreadWindows(thread_id, MatchModalDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Sends a notification from a control to its owner, as the control itself would.
void NotifyCommand(HWND control, int code) {
  // WM_COMMAND carries the control's id in the low word and the notification code in the high
  // word.
  const int id = GetDlgCtrlID(control);
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, code),
               reinterpret_cast<LPARAM>(control));
}

// A user can reach only enabled controls.
HWND UsableControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control && IsWindowEnabled(control) ? control : nullptr;
}

// Combo boxes and list boxes differ here only in the three message numbers, so the caller passes
// them in. A missing control answers 0 to the count and a failed count is negative; both give an
// empty list.
template <typename CountMessage, typename LengthMessage, typename TextMessage>
std::vector<std::string> ItemTexts(HWND control, CountMessage count, LengthMessage length,
                                   TextMessage text) {
  std::vector<std::string> items;
  const LRESULT n = SendMessageA(control, count, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const LRESULT size = SendMessageA(control, length, i, 0);
    // The reported length leaves out the closing null, so a text of 5 characters gets 6 bytes; an
    // error (-1) still gets one. The length may also be larger than the text, which is why the
    // item is cut at its first null afterwards.
    std::string item(size > 0 ? size + 1 : 1, '\0');
    SendMessageA(control, text, i, reinterpret_cast<LPARAM>(&item[0]));
    item.resize(std::strlen(item.c_str()));
    items.push_back(item);
  }
  return items;
}

}  // namespace

namespace {

bool RunsUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Wine's ntdll exports this function and the one of Windows does not.
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Wine reads this when its display driver starts in a process, which is at the first
// window, so setting it first takes effect at once.
void UseUnmanagedWindows() {
  if (!RunsUnderWine()) return;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  // The size counts the closing null: "N" is two bytes.
  RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(key);
}

bool RegisterCommonControls() {
  // Loaded by name so that test programs need no import library for it.
  HMODULE library = LoadLibraryA("comctl32.dll");
  // The library is not freed after this, because the window procedures of the classes it registers
  // live in it.
  if (!library) return false;
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = reinterpret_cast<InitFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                                   ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
  return init && init(&classes);
}

}  // namespace

// The Wine setting goes first, since it must be in place before a window exists. Its failure is
// not reported; the result tells only whether the window classes were registered.
bool PrepareDialogHost() {
  UseUnmanagedWindows();
  return RegisterCommonControls();
}

// The thread works on this very object and calls open_, which is set before the thread starts. If
// the thread cannot be created, thread_ stays null; WaitForClose then answers false and the
// destructor has nothing to do.
DialogSession::DialogSession(std::function<void()> open) : open_(std::move(open)) {
  thread_ = CreateThread(nullptr, 0, Run, this, 0, &thread_id_);
}

DWORD WINAPI DialogSession::Run(void* self) {
  static_cast<DialogSession*>(self)->open_();
  return 0;
}

DialogSession::~DialogSession() {
  if (!thread_) return;
  // Close the innermost dialog first, so each one ends the way its own Cancel does.
  for (int tries = 0; tries < 250 && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT; ++tries) {
    // Posted, not sent: a dialog that answers Cancel with another modal dialog would otherwise
    // hold this thread. The next round then finds that inner dialog.
    if (HWND dialog = FindModalDialog(thread_id_, nullptr))
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // 250 rounds of 20 ms give the dialogs about five seconds to close.
    Sleep(20);
  }
  // A dialog that refused to close leaves its thread behind; the process end takes it.
  CloseHandle(thread_);
}

// Looks at least once, even with a timeout of 0. The unsigned tick difference stays right when the
// tick counter wraps.
HWND DialogSession::WaitForDialog(const char* caption, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  do {
    if (HWND dialog = FindModalDialog(thread_id_, caption)) return dialog;
    // This wait is also the pause between two looks. Once the thread has ended no dialog can
    // appear, so there is no point in waiting for the timeout.
    if (WaitForSingleObject(thread_, kPollMs) == WAIT_OBJECT_0) return nullptr;
  } while (GetTickCount() - start < timeout_ms);
  return nullptr;
}

bool DialogSession::WaitForClose(DWORD timeout_ms) {
  return thread_ && WaitForSingleObject(thread_, timeout_ms) == WAIT_OBJECT_0;
}

// The length may be an overestimate, so the text is cut to the count really copied. An empty title
// and a null window both give an empty text.
std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(length + 1, '\0');
  const int copied = GetWindowTextA(window, &text[0], length + 1);
  text.resize(copied > 0 ? copied : 0);
  return text;
}

std::string ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

std::wstring ControlTextW(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control, &text[0], static_cast<int>(text.size()))));
  return text;
}

bool IsControlEnabled(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control && IsWindowEnabled(control);
}

// The undetermined state of a three-state box counts as not checked.
bool IsChecked(HWND dialog, int id) {
  return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::vector<std::string> ComboItems(HWND dialog, int id) {
  return ItemTexts(GetDlgItem(dialog, id), CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

int ComboSelection(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

std::vector<std::string> ListItems(HWND dialog, int id) {
  return ItemTexts(GetDlgItem(dialog, id), LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

int ListSelection(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0));
}

int TrackbarPosition(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

namespace {

struct ChildSearch {
  HWND parent;
  int control_id;
  HWND found;
};

// EnumChildWindows also visits children of children, so the parent is compared to keep to direct
// pages. Visibility is not asked for: a hidden page matches too.
BOOL CALLBACK MatchPage(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  if (GetParent(window) != search->parent || !IsDialogWindow(window)) return TRUE;
  if (!GetDlgItem(window, search->control_id)) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

HWND FindChildDialogWith(HWND dialog, int control_id) {
  ChildSearch search{dialog, control_id, nullptr};
  EnumChildWindows(dialog, MatchPage, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Click(HWND dialog, int id) {
  if (HWND button = UsableControl(dialog, id)) SendMessageA(button, BM_CLICK, 0, 0);
}

void ClickLater(HWND dialog, int id) {
  if (HWND button = UsableControl(dialog, id)) PostMessageA(button, BM_CLICK, 0, 0);
}

void TypeText(HWND dialog, int id, const std::string& text) {
  HWND target = UsableControl(dialog, id);
  // The text field of a combo box is a child window of class Edit. A combo box without one leaves
  // target null, and nothing is typed.
  if (target && ClassName(target) == "ComboBox") target = FindWindowExA(target, nullptr, "Edit", nullptr);
  if (!target) return;
  // The range 0 to -1 selects the whole text, which WM_CLEAR then deletes.
  SendMessageA(target, EM_SETSEL, 0, -1);
  SendMessageA(target, WM_CLEAR, 0, 0);
  // The cast keeps a byte such as 0xE9 from turning into a negative value where char is signed.
  for (char c : text) SendMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void TypeTextW(HWND dialog, int id, const std::wstring& text) {
  HWND target = UsableControl(dialog, id);
  if (!target) return;
  SendMessageW(target, EM_SETSEL, 0, -1);
  SendMessageW(target, WM_CLEAR, 0, 0);
  for (wchar_t c : text) SendMessageW(target, WM_CHAR, c, 1);
}

void ChooseComboItem(HWND dialog, int id, int index) {
  HWND combo = UsableControl(dialog, id);
  if (!combo) return;
  // The selection comes before the notifications, so an owner that asks for it in its handler gets
  // the new item.
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  NotifyCommand(combo, CBN_SELCHANGE);
  NotifyCommand(combo, CBN_SELENDOK);
  NotifyCommand(combo, CBN_CLOSEUP);
}

void SelectListItem(HWND dialog, int id, int index) {
  HWND list = UsableControl(dialog, id);
  if (!list) return;
  SendMessageA(list, LB_SETCURSEL, index, 0);
  NotifyCommand(list, LBN_SELCHANGE);
}

void DoubleClickListItemLater(HWND dialog, int id, int index) {
  HWND list = UsableControl(dialog, id);
  if (!list) return;
  SendMessageA(list, LB_SETCURSEL, index, 0);
  // Only the notification is posted. The selection is already made when the owner handles it, and
  // this call returns even if the handler opens a modal dialog.
  PostMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(list));
}

void MoveTrackbar(HWND dialog, int id, int position) {
  HWND trackbar = UsableControl(dialog, id);
  if (!trackbar) return;
  SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
  // Read back because the trackbar keeps the thumb within its range: on a range of 0 to 100, a
  // position of 150 becomes 100, and the owner is told 100.
  const int now = static_cast<int>(SendMessageA(trackbar, TBM_GETPOS, 0, 0));
  HWND owner = GetParent(trackbar);
  SendMessageA(owner, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, now),
               reinterpret_cast<LPARAM>(trackbar));
  SendMessageA(owner, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(trackbar));
}

void PressUpDownArrow(HWND dialog, int id, bool up) {
  HWND arrows = UsableControl(dialog, id);
  if (!arrows) return;
  RECT area;
  GetClientRect(arrows, &area);
  const int x = area.right / 2;
  // Aims at the middle of the upper or lower half: in a control 20 pixels high, up is pressed at 5
  // and down at 15.
  const int y = up ? area.bottom / 4 : area.bottom * 3 / 4;
  SendMessageA(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(arrows, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void SelectTab(HWND dialog, int id, int index) {
  HWND tabs = UsableControl(dialog, id);
  if (!tabs) return;
  NMHDR header{tabs, static_cast<UINT_PTR>(id), static_cast<UINT>(TCN_SELCHANGING)};
  HWND owner = GetParent(tabs);
  // The owner's answer is not looked at, so a refusal does not stop the change of tab.
  SendMessageA(owner, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
  SendMessageA(tabs, TCM_SETCURSEL, index, 0);
  header.code = static_cast<UINT>(TCN_SELCHANGE);
  SendMessageA(owner, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}
