// Widths of lines as a control draws them, in its own font, for sizing a
// list to its widest line. One control's device context, held while it lives.
#pragma once

#include <windows.h>

#include <string_view>

class TControlTextWidth {
 public:
  explicit TControlTextWidth(HWND control);
  ~TControlTextWidth();
  TControlTextWidth(const TControlTextWidth&) = delete;
  TControlTextWidth& operator=(const TControlTextWidth&) = delete;

  // Pixels; 0 when the line cannot be measured.
  LONG Of(std::wstring_view text) const;
  LONG Of(std::string_view ansi) const;

 private:
  HWND control_;
  HDC dc_;
  HGDIOBJ old_font_ = nullptr;
};
