// Every dialog and page of the plug-in shows the whole text of each label,
// check box, radio button, group box and button, in the control's own font:
// at 96 and 144 DPI, in Wine's MS Sans Serif (what the templates ask for) and
// in Tahoma (the dialog font of Windows since 2000, wider). The dialogs are
// opened as a host opens them; each control's text is measured as the control
// draws it, against its client area.
//
// The DPI is the Wine prefix's, read when a process starts: the program runs
// itself once per setting, and sets the DPI back afterwards (CTest runs it
// alone, so no other test starts at 144 DPI). Tahoma comes from a copy of the
// DLL whose dialog templates name it, in the scratch copy's own directory.
//
// A control added to a dialog is measured without any change here: every
// child window of each dialog is, and each line of a list box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cd_text_packs.h"
#include "disc_model.h"
#include "resources/resource.h"
#include "win32/build_screenshot.h"
#include "win32/dialog_driver.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

struct Look {
  int dpi;
  const char* font;  // nullptr: the templates' own
  const char* name;  // for messages and pictures
};

const Look kLooks[] = {
    {96, nullptr, "96 DPI, MS Sans Serif"},
    {144, nullptr, "144 DPI, MS Sans Serif"},
    {96, "Tahoma", "96 DPI, Tahoma"},
    {144, "Tahoma", "144 DPI, Tahoma"},
};
constexpr char kLookArgument[] = "--look=";

Look g_look = kLooks[0];

// What a control draws its text in: the room and the DrawText flags.
struct TextRoom {
  bool measured = false;
  int width = 0, height = 0;
  UINT flags = 0;
};

int Scaled(int pixels_at_96, int dpi) { return MulDiv(pixels_at_96, dpi, 96); }

// The room each kind of control leaves its text, as the system's controls draw
// them: a static its client area; a check box or radio button what is right of
// its box; a group box its top edge between the corners; a push button its
// face inside the edges and the focus rectangle.
TextRoom RoomOf(HWND control, int dpi) {
  wchar_t class_name[64] = {};
  GetClassNameW(control, class_name, 64);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT client{};
  GetClientRect(control, &client);
  TextRoom room;
  room.width = client.right;
  room.height = client.bottom;
  if (_wcsicmp(class_name, L"Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
      return room;
    room.flags = DT_EXPANDTABS | (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE ? 0 : DT_WORDBREAK) |
                 (style & SS_NOPREFIX ? DT_NOPREFIX : 0);
    room.measured = true;
    return room;
  }
  if (_wcsicmp(class_name, L"Button") != 0) return room;
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
      room.width -= Scaled(13, dpi) + Scaled(4, dpi);
      room.flags = style & BS_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE;
      break;
    case BS_GROUPBOX:
      room.width -= 2 * Scaled(7, dpi);
      room.height = INT_MAX;  // the frame below the text is not its room
      room.flags = DT_SINGLELINE;
      break;
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      room.width -= 2 * Scaled(3, dpi);
      room.height -= 2 * Scaled(2, dpi);
      room.flags = style & BS_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE;
      break;
    default:
      return room;
  }
  room.measured = true;
  return room;
}

struct Walk {
  std::string where;
  int dpi = 96;
  std::vector<std::string> misfits;
  int measured = 0;
};

// A list's lines show whole in the list, or by scrolling it sideways: each
// needs its width and the item's inset of a pixel on either side.
void MeasureListLines(HWND list, Walk& walk) {
  RECT client{};
  GetClientRect(list, &client);
  const LONG room = std::max<LONG>(client.right, static_cast<LONG>(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0)));
  HDC dc = GetDC(list);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring line(SendMessageW(list, LB_GETTEXTLEN, i, 0) + 1, L'\0');
    line.resize(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&line[0])));
    RECT needed{};
    DrawTextW(dc, line.c_str(), -1, &needed, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    ++walk.measured;
    if (needed.right + 2 <= room) continue;
    char text[512];
    std::snprintf(text, sizeof text, "%s: list %d line \"%ls\" needs %ld pixels, has %ld", walk.where.c_str(),
                  GetDlgCtrlID(list), line.c_str(), needed.right + 2, room);
    walk.misfits.push_back(text);
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
}

BOOL CALLBACK MeasureControl(HWND control, LPARAM param) {
  Walk& walk = *reinterpret_cast<Walk*>(param);
  wchar_t class_name[16] = {};
  GetClassNameW(control, class_name, 16);
  if (_wcsicmp(class_name, L"ListBox") == 0) {
    MeasureListLines(control, walk);
    return TRUE;
  }
  const int length = GetWindowTextLengthW(control);
  if (length == 0) return TRUE;
  std::wstring text(length + 1, L'\0');
  text.resize(GetWindowTextW(control, &text[0], length + 1));
  const TextRoom room = RoomOf(control, walk.dpi);
  if (!room.measured) return TRUE;
  ++walk.measured;
  HDC dc = GetDC(control);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  RECT needed{0, 0, room.width > 0 ? room.width : 1, 0};
  DrawTextW(dc, text.c_str(), -1, &needed, room.flags | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  if (needed.right <= room.width && needed.bottom <= room.height) return TRUE;
  char line[512];
  std::snprintf(line, sizeof line, "%s: control %d \"%ls\" needs %ldx%ld pixels, has %dx%d", walk.where.c_str(),
                GetDlgCtrlID(control), text.c_str(), needed.right, needed.bottom, room.width,
                room.height == INT_MAX ? static_cast<int>(needed.bottom) : room.height);
  walk.misfits.push_back(line);
  return TRUE;
}

// The controls of `dialog` (its pages' too) whose text does not fit, one line each.
std::vector<std::string> LabelsThatDoNotFit(HWND dialog, const std::string& where) {
  Walk walk;
  walk.where = where;
  HDC screen = GetDC(nullptr);
  walk.dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  EnumChildWindows(dialog, MeasureControl, reinterpret_cast<LPARAM>(&walk));
  if (walk.measured == 0) walk.misfits.push_back(where + ": no control measured");
  return walk.misfits;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A picture of each dialog in each look, to see what the test measured.
void Picture(HWND window, const std::string& dialog) {
  std::string name = std::string("labels_") + std::to_string(g_look.dpi) + "dpi_" +
                     (g_look.font ? g_look.font : "ms_sans_serif") + "_" + dialog;
  EXPECT_FALSE(SaveBuildScreenshot(window, name).empty()) << name;
}

// Every label of the dialog (its pages' too) fits, in this look; and its picture.
void ExpectEveryLabelWhole(HWND dialog, const std::string& what, const std::string& picture) {
  EXPECT_EQ(Joined(LabelsThatDoNotFit(dialog, what + " (" + g_look.name + ")")), "");
  Picture(dialog, picture);
}

constexpr uint32_t kSerial = 0x1AB3150;

class DialogLabels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(PrepareDialogHost()); }
  void SetUp() override {
    plugin_ = std::make_unique<PluginSession>();
    // Default settings; the disc's own CD-Text names it for the Info Box.
    DiscModel disc = MakeAudioDisc({15000, 7537}, kSerial);
    CdTextBlockNames names;
    names.titles = {"The Album", "First", "Second"};
    names.performers = {"The Artist", "The Artist", "The Artist"};
    disc.cd_text = BuildCdTextPacks({names});
    plugin_->drive.InsertDisc(disc);
    ASSERT_TRUE(plugin_->Start({}));
    record_ = plugin_->plugin.record;
  }
  void TearDown() override { plugin_.reset(); }
  std::unique_ptr<PluginSession> plugin_;
  In_Module* record_ = nullptr;
};

TEST_F(DialogLabels, TheConfigurationDialogItsPagesAndTheReadOptionsShowEveryLabelWhole) {
  In_Module* record = record_;
  DialogSession session([record] { record->Config(nullptr); });
  HWND config = session.WaitForDialog("Vantrel Configuration");
  ASSERT_NE(config, nullptr);
  // Both pages are children of the dialog: the hidden one is measured too.
  ExpectEveryLabelWhole(config, "configuration", "config_general");
  SelectTab(config, IDC_CONFIG_TABS, 1);
  Picture(config, "config_cddb");

  SelectTab(config, IDC_CONFIG_TABS, 0);
  HWND general = FindChildDialogWith(config, IDC_PRIORITY);
  ASSERT_NE(general, nullptr);
  SelectListItem(general, IDC_DRIVE_LIST, 0);
  ClickLater(general, IDC_CONFIGURE_DRIVE);
  HWND options = session.WaitForDialog("Drive D:\\ read options");
  ASSERT_NE(options, nullptr);
  ExpectEveryLabelWhole(options, "read options", "read_options");
  // The pictures of the user's guide and the README: default settings, the templates' font.
  const bool guide_look = g_look.dpi == 96 && !g_look.font;
  if (guide_look) {
    EXPECT_FALSE(SaveBuildScreenshot(options, "read_options").empty());
  }
  Click(options, IDCANCEL);
  if (guide_look) {
    SelectTab(config, IDC_CONFIG_TABS, 1);
    EXPECT_FALSE(SaveBuildScreenshot(config, "config_cddb").empty());
  }
  Click(config, IDCANCEL);
  EXPECT_TRUE(session.WaitForClose());
}

TEST_F(DialogLabels, TheAboutBoxShowsEveryLineWhole) {
  In_Module* record = record_;
  DialogSession session([record] { record->About(nullptr); });
  HWND about = session.WaitForDialog("About Vantrel");
  ASSERT_NE(about, nullptr);
  ExpectEveryLabelWhole(about, "About box", "about_box");
  Click(about, IDOK);
  EXPECT_TRUE(session.WaitForClose());
}

TEST_F(DialogLabels, TheInfoBoxShowsEveryLabelAndTheTracksDescriptionWhole) {
  plugin_->Title("D:\\Track01.cda");
  In_Module* record = record_;
  DialogSession session([record] { record->InfoBox("D:\\Track01.cda", nullptr); });
  HWND box = session.WaitForDialog("CD Info Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ControlText(box, IDC_INFO_TITLE), "First") << "the names are shown";
  ExpectEveryLabelWhole(box, "CD Info Box", "info_box");
  Click(box, IDCANCEL);
  EXPECT_TRUE(session.WaitForClose());
}

// The templates of the DLL at `path`, each with its font's face replaced.
// A DIALOG template holds, in order: the header (style, extended style, item
// count, position and size), the menu, the class, the caption, and with
// DS_SETFONT the point size and the face; the items follow, each at a
// multiple of four bytes from the template's start. The face sits before the
// items, so they are copied as they are to the next such multiple.
bool RenameTemplateFonts(const std::string& path, const wchar_t* face) {
  struct Template {
    WORD language;
    ULONG_PTR id;
    std::vector<BYTE> bytes;
  };
  std::vector<Template> templates;
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  for (int id : {IDD_GENERAL_PAGE, IDD_ABOUT, IDD_CONFIGURATION, IDD_CDDB_PAGE, IDD_INFO_BOX, IDD_READ_OPTIONS}) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!found) continue;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    templates.push_back({MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), static_cast<ULONG_PTR>(id),
                         std::vector<BYTE>(data, data + size)});
  }
  FreeLibrary(module);

  HANDLE update = BeginUpdateResourceA(path.c_str(), FALSE);
  if (!update) return false;
  for (Template& t : templates) {
    const std::vector<BYTE>& old = t.bytes;
    auto word_at = [&old](size_t at) { return at + 2 <= old.size() ? static_cast<WORD>(old[at] | old[at + 1] << 8) : 0; };
    auto skip_name = [&](size_t at) {  // a menu or class: none, an ordinal, or a string
      if (word_at(at) == 0xFFFF) return at + 4;
      while (at + 2 <= old.size() && word_at(at) != 0) at += 2;
      return at + 2;
    };
    const DWORD style = old[0] | old[1] << 8 | old[2] << 16 | static_cast<DWORD>(old[3]) << 24;
    if (!(style & DS_SETFONT) || word_at(0) == 1) continue;  // no font, or an extended template
    size_t at = skip_name(skip_name(18));  // menu, class
    while (at + 2 <= old.size() && word_at(at) != 0) at += 2;  // caption
    const size_t face_at = at + 2 + 2;  // after the point size
    size_t items_at = face_at;
    while (items_at + 2 <= old.size() && word_at(items_at) != 0) items_at += 2;
    items_at = (items_at + 2 + 3) & ~size_t{3};
    std::vector<BYTE> bytes(old.begin(), old.begin() + face_at);
    for (const wchar_t* c = face;; ++c) {
      bytes.push_back(static_cast<BYTE>(*c & 0xFF));
      bytes.push_back(static_cast<BYTE>(*c >> 8));
      if (!*c) break;
    }
    while (bytes.size() % 4) bytes.push_back(0);
    if (items_at < old.size()) bytes.insert(bytes.end(), old.begin() + items_at, old.end());
    UpdateResourceA(update, reinterpret_cast<LPCSTR>(RT_DIALOG), MAKEINTRESOURCEA(t.id), t.language, bytes.data(),
                    static_cast<DWORD>(bytes.size()));
  }
  return EndUpdateResourceA(update, FALSE) != 0;
}

// The DPI of the Wine prefix, which processes read as they start; 0 when unset.
constexpr char kDesktopKey[] = "Control Panel\\Desktop";
DWORD PrefixDpi() {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, kDesktopKey, "LogPixels", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return 0;
  return value;
}
void SetPrefixDpi(DWORD dpi) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  if (dpi)
    RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  else
    RegDeleteValueA(key, "LogPixels");
  RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
  int look = -1;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], kLookArgument, std::strlen(kLookArgument)) == 0)
      look = std::atoi(argv[i] + std::strlen(kLookArgument));
  if (look < 0 || look >= static_cast<int>(sizeof kLooks / sizeof kLooks[0])) {
    // The program as started: once more for each look.
    const DWORD dpi_before = PrefixDpi();
    int failed = 0;
    for (size_t i = 0; i < sizeof kLooks / sizeof kLooks[0]; ++i) {
      SetPrefixDpi(kLooks[i].dpi);
      std::printf("--- %s\n", kLooks[i].name);
      std::fflush(stdout);
      if (RunThisProgramAgain(kLookArgument + std::to_string(i)) != 0) failed = 1;
    }
    SetPrefixDpi(dpi_before);
    return failed;
  }
  g_look = kLooks[look];
  KeepScreenshotsInBuildTree();
  int code = 0;
  if (!RunFromScratchCopy(code)) return code;
  if (g_look.font) {
    wchar_t face[32] = {};
    MultiByteToWideChar(CP_ACP, 0, g_look.font, -1, face, 32);
    if (!RenameTemplateFonts(ProgramDirectory() + "in_Vantrel.dll", face)) {
      std::fprintf(stderr, "cannot give the templates the font %s\n", g_look.font);
      return 1;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
