// Message boxes and posted messages of the code under test, recorded.
#include "win32/bench_state.h"

int WINAPI BenchMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  {
    BenchLock lock;
    if (BenchState* state = Bench()) {
      state->message_boxes.push_back(
          {owner, text ? text : "", caption ? caption : "", style, GetCurrentThreadId()});
      return state->message_box_answer;  // nothing is shown: no one would close it
    }
  }
  return Real().MessageBoxA(owner, text, caption, style);
}

BOOL WINAPI BenchPostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  {
    BenchLock lock;
    if (BenchState* state = Bench()) state->posts.push_back({window, message, wparam, lparam, GetCurrentThreadId()});
  }
  return Real().PostMessageA(window, message, wparam, lparam);
}
