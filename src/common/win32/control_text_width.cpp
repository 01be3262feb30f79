/*
 * Borrows the control's device context and selects the control's font into it for measuring. The
 * destructor puts the old font back before it releases the context.
 */
#include "common/win32/control_text_width.h"

TControlTextWidth::TControlTextWidth(HWND control) : control_(control), dc_(GetDC(control)) {
  // A null answer means the system font, so the context keeps its own.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (dc_ && font) old_font_ = SelectObject(dc_, font);
}

TControlTextWidth::~TControlTextWidth() {
  if (!dc_) return;
  if (old_font_) SelectObject(dc_, old_font_);
  ReleaseDC(control_, dc_);
}

LONG TControlTextWidth::Of(std::wstring_view text) const {
  SIZE size{};
  return dc_ && GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size) ? size.cx : 0;
}

LONG TControlTextWidth::Of(std::string_view ansi) const {
  SIZE size{};
  return dc_ && GetTextExtentPoint32A(dc_, ansi.data(), static_cast<int>(ansi.size()), &size) ? size.cx : 0;
}
