#include "metadata/win32/info_cover.h"

#include <commdlg.h>
#include <gdiplus.h>

#include <algorithm>

#include "metadata/cover_art/win32/cover_store.h"
#include "metadata/win32/whole_file.h"

namespace {

namespace gdip = Gdiplus::DllExports;

// GDI+ for as long as the box needs it.
class TGdiPlus {
 public:
  TGdiPlus() {
    Gdiplus::GdiplusStartupInput input;
    ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
  }
  ~TGdiPlus() {
    if (ok_) Gdiplus::GdiplusShutdown(token_);
  }
  TGdiPlus(const TGdiPlus&) = delete;
  TGdiPlus& operator=(const TGdiPlus&) = delete;
  bool Ok() const { return ok_; }

 private:
  ULONG_PTR token_ = 0;
  bool ok_ = false;
};

// The image file drawn into a bitmap of the control's size and the dialog's
// colour, centred in the largest square that fits and as large as fits in
// it; null when it cannot be decoded.
HBITMAP ImageInSquare(const std::wstring& path, int box_width, int box_height) {
  TGdiPlus gdi_plus;
  const int side = std::min(box_width, box_height);
  if (!gdi_plus.Ok() || side <= 0) return nullptr;
  Gdiplus::GpBitmap* image = nullptr;
  if (gdip::GdipCreateBitmapFromFile(path.c_str(), &image) != Gdiplus::Ok || !image) return nullptr;
  UINT width = 0, height = 0;
  gdip::GdipGetImageWidth(image, &width);
  gdip::GdipGetImageHeight(image, &height);
  HBITMAP square = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  if (width > 0 && height > 0 && memory) square = CreateCompatibleBitmap(screen, box_width, box_height);
  if (square) {
    HGDIOBJ old = SelectObject(memory, square);
    RECT all = {0, 0, box_width, box_height};
    FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
    const double scale = std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
    const int shown_width = std::max(1, static_cast<int>(width * scale + 0.5));
    const int shown_height = std::max(1, static_cast<int>(height * scale + 0.5));
    Gdiplus::GpGraphics* graphics = nullptr;
    if (gdip::GdipCreateFromHDC(memory, &graphics) == Gdiplus::Ok && graphics) {
      gdip::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
      gdip::GdipDrawImageRectI(graphics, image, (box_width - shown_width) / 2, (box_height - shown_height) / 2,
                               shown_width, shown_height);
      gdip::GdipDeleteGraphics(graphics);
    }
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  gdip::GdipDisposeImage(image);  // lets go of the file
  return square;
}

void SetShownBitmap(HWND dialog, int control_id, HBITMAP bitmap) {
  HBITMAP old = reinterpret_cast<HBITMAP>(
      SendDlgItemMessageW(dialog, control_id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  if (old && old != bitmap) DeleteObject(old);
}

}  // namespace

void ShowDiscCover(HWND dialog, int control_id, const std::string& disc_section) {
  HWND control = GetDlgItem(dialog, control_id);
  RECT client{};
  GetClientRect(control, &client);
  const std::wstring path = disc_section.empty() ? std::wstring() : DiscCoverPath(disc_section);
  HBITMAP shown = path.empty() ? nullptr : ImageInSquare(path, client.right, client.bottom);
  SetShownBitmap(dialog, control_id, shown);
  InvalidateRect(control, nullptr, TRUE);
}

void DropShownCover(HWND dialog, int control_id) { SetShownBitmap(dialog, control_id, nullptr); }

TCoverPick PickDiscCover(HWND dialog, const std::string& disc_section) {
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = dialog;
  request.lpstrFilter = L"JPEG or PNG images (*.jpg, *.jpeg, *.png)\0*.jpg;*.jpeg;*.png\0";
  request.lpstrFile = file;
  request.nMaxFile = MAX_PATH;
  request.lpstrTitle = L"Cover of this disc";
  request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetOpenFileNameW(&request)) return TCoverPick::Cancelled;
  std::string image;
  if (ReadWholeFile(file, kMaxCoverBytes, image) != TFileRead::Read || CoverTypeOf(image) == TCoverType::None)
    return TCoverPick::NoImage;
  return StoreUserCover(disc_section, image) ? TCoverPick::Stored : TCoverPick::NotStored;
}
