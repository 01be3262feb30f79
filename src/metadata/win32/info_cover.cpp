/*
 * Shows a disc's cover in a dialog's static control and lets the user choose an image file for it.
 * ShowDiscCover turns the stored file into a bitmap through ImageInSquare and passes it to
 * SetShownBitmap, which swaps it in and deletes the one shown before. PickDiscCover only stores
 * the chosen bytes, so the caller must call ShowDiscCover again to see them. DropShownCover has to
 * run while the control still exists, since the bitmap's handle is kept nowhere else.
 */
#include "metadata/win32/info_cover.h"

#include <commdlg.h>
#include <gdiplus.h>

#include <algorithm>

#include "metadata/cover_art/win32/cover_store.h"
#include "metadata/win32/whole_file.h"

namespace {

// GDI+ and the common dialogs are loaded only while the box uses them, from
// the system's folder: imported, they would come and go with every load of
// the plug-in, which costs a host that loads it often (Wine keeps a handle of
// each such load).
class TSystemLibrary {
 public:
  explicit TSystemLibrary(const wchar_t* name)
      : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
  ~TSystemLibrary() {
    if (module_) FreeLibrary(module_);
  }
  // Not copyable: a second owner would free the same module twice.
  TSystemLibrary(const TSystemLibrary&) = delete;
  TSystemLibrary& operator=(const TSystemLibrary&) = delete;
  // The export, of the type of the declaration given; null when missing.
  template <typename Function>
  Function* Get(Function*, const char* name) const {
    // The first argument of Get only supplies the type; its value is never used, so naming the
    // declaration there calls nothing.
    return module_ ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
  }

 private:
  HMODULE module_;
};

namespace gdip = Gdiplus::DllExports;

// The GDI+ functions the box draws a cover with, for as long as it draws.
class TGdiPlus {
 public:
  TGdiPlus()
      : library_(L"gdiplus.dll"),
        startup_(library_.Get(&Gdiplus::GdiplusStartup, "GdiplusStartup")),
        shutdown_(library_.Get(&Gdiplus::GdiplusShutdown, "GdiplusShutdown")),
        CreateBitmapFromFile(library_.Get(&gdip::GdipCreateBitmapFromFile, "GdipCreateBitmapFromFile")),
        GetImageWidth(library_.Get(&gdip::GdipGetImageWidth, "GdipGetImageWidth")),
        GetImageHeight(library_.Get(&gdip::GdipGetImageHeight, "GdipGetImageHeight")),
        CreateFromHDC(library_.Get(&gdip::GdipCreateFromHDC, "GdipCreateFromHDC")),
        SetInterpolationMode(library_.Get(&gdip::GdipSetInterpolationMode, "GdipSetInterpolationMode")),
        DrawImageRectI(library_.Get(&gdip::GdipDrawImageRectI, "GdipDrawImageRectI")),
        DeleteGraphics(library_.Get(&gdip::GdipDeleteGraphics, "GdipDeleteGraphics")),
        DisposeImage(library_.Get(&gdip::GdipDisposeImage, "GdipDisposeImage")) {
    Gdiplus::GdiplusStartupInput input;
    // The exports are checked before the startup call in the same && chain, so GDI+ starts only
    // when the whole set was found. ok_ then also tells the destructor that there is a startup to
    // pair with a shutdown.
    ok_ = startup_ && shutdown_ && CreateBitmapFromFile && GetImageWidth && GetImageHeight && CreateFromHDC &&
          SetInterpolationMode && DrawImageRectI && DeleteGraphics && DisposeImage &&
          startup_(&token_, &input, nullptr) == Gdiplus::Ok;
  }
  ~TGdiPlus() {
    if (ok_) shutdown_(token_);
  }
  TGdiPlus(const TGdiPlus&) = delete;
  TGdiPlus& operator=(const TGdiPlus&) = delete;
  bool Ok() const { return ok_; }

 private:
  // Must stay the first member: members are initialised in the order of declaration, and the
  // pointers below are looked up in this library. It is also destroyed last, after the
  // destructor's body has called shutdown_ in it.
  TSystemLibrary library_;
  decltype(&Gdiplus::GdiplusStartup) startup_;
  decltype(&Gdiplus::GdiplusShutdown) shutdown_;
  ULONG_PTR token_ = 0;
  bool ok_ = false;

 public:
  decltype(&gdip::GdipCreateBitmapFromFile) CreateBitmapFromFile;
  decltype(&gdip::GdipGetImageWidth) GetImageWidth;
  decltype(&gdip::GdipGetImageHeight) GetImageHeight;
  decltype(&gdip::GdipCreateFromHDC) CreateFromHDC;
  decltype(&gdip::GdipSetInterpolationMode) SetInterpolationMode;
  decltype(&gdip::GdipDrawImageRectI) DrawImageRectI;
  decltype(&gdip::GdipDeleteGraphics) DeleteGraphics;
  decltype(&gdip::GdipDisposeImage) DisposeImage;
};

// The image file drawn into a bitmap of the control's size and the dialog's
// colour, centred in it and as large as fits in the largest square there;
// null when it cannot be decoded.
HBITMAP ImageInSquare(const std::wstring& path, int box_width, int box_height) {
  // Declared first so that it outlives the image and graphics below; both must be released before
  // GDI+ shuts down.
  TGdiPlus gdi;
  const int side = std::min(box_width, box_height);
  if (!gdi.Ok() || side <= 0) return nullptr;
  Gdiplus::GpBitmap* image = nullptr;
  if (gdi.CreateBitmapFromFile(path.c_str(), &image) != Gdiplus::Ok || !image) return nullptr;
  // The zeros stand for an unknown size, for which no bitmap is made below.
  UINT width = 0, height = 0;
  gdi.GetImageWidth(image, &width);
  gdi.GetImageHeight(image, &height);
  HBITMAP square = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the memory DC: a new memory DC holds a monochrome
  // bitmap, and the cover would come out in black and white.
  if (width > 0 && height > 0 && memory) square = CreateCompatibleBitmap(screen, box_width, box_height);
  if (square) {
    HGDIOBJ old = SelectObject(memory, square);
    RECT all = {0, 0, box_width, box_height};
    FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
    // The smaller ratio makes both sides fit. A 1000 x 500 image in a 200 x 150 control has side
    // 150 and scale min(0.15, 0.3) = 0.15, so it is drawn 150 x 75 at (25, 37). A small image is
    // scaled up in the same way.
    const double scale = std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
    // Rounded, but at least one pixel: a 4000 x 10 image with side 150 would otherwise get a
    // height of 0.
    const int shown_width = std::max(1, static_cast<int>(width * scale + 0.5));
    const int shown_height = std::max(1, static_cast<int>(height * scale + 0.5));
    Gdiplus::GpGraphics* graphics = nullptr;
    if (gdi.CreateFromHDC(memory, &graphics) == Gdiplus::Ok && graphics) {
      gdi.SetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
      gdi.DrawImageRectI(graphics, image, (box_width - shown_width) / 2, (box_height - shown_height) / 2,
                         shown_width, shown_height);
      gdi.DeleteGraphics(graphics);
    }
    // The bitmap must be out of the DC before the DC is deleted and the control takes the bitmap
    // over.
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  gdi.DisposeImage(image);  // lets go of the file
  return square;
}

// STM_SETIMAGE returns the bitmap set before, which is the caller's to delete. The comparison
// keeps a bitmap alive that is set a second time.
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
  // Without a section, a cover file or a decodable image this is null, which clears the control,
  // so one disc's cover does not stay up for the next.
  HBITMAP shown = path.empty() ? nullptr : ImageInSquare(path, client.right, client.bottom);
  SetShownBitmap(dialog, control_id, shown);
  InvalidateRect(control, nullptr, TRUE);
}

void DropShownCover(HWND dialog, int control_id) { SetShownBitmap(dialog, control_id, nullptr); }

TCoverPick PickDiscCover(HWND dialog, const std::string& disc_section) {
  TSystemLibrary dialogs(L"comdlg32.dll");
  auto get_open_file_name = dialogs.Get(&GetOpenFileNameW, "GetOpenFileNameW");
  // Reported as Cancelled, the result for which the info box shows no message.
  if (!get_open_file_name) return TCoverPick::Cancelled;
  // Zeroed because the dialog reads this buffer too, as the file name to start with.
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = dialog;
  // Pairs of label and patterns, ended by two zeros: the one written here and the literal's own.
  request.lpstrFilter = L"JPEG or PNG images (*.jpg, *.jpeg, *.png)\0*.jpg;*.jpeg;*.png\0";
  request.lpstrFile = file;
  request.nMaxFile = MAX_PATH;
  request.lpstrTitle = L"Cover of this disc";
  request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!get_open_file_name(&request)) return TCoverPick::Cancelled;
  std::string image;
  // The file's content decides, not its extension, as the user can type any name past the filter.
  if (ReadWholeFile(file, kMaxCoverBytes, image) != TFileRead::Read || CoverTypeOf(image) == TCoverType::None)
    return TCoverPick::NoImage;
  return StoreUserCover(disc_section, image) ? TCoverPick::Stored : TCoverPick::NotStored;
}
