// The About box, opened through the host's About callback of the shipped DLL.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "common/version.h"
#include "config/about_text.h"
#include "resources/resource.h"
#include "win32/dialog_driver.h"
#include "win32/plugin_loader.h"
#include "win32/screenshot.h"

namespace {

// Drives the plug-in's About callback and inspects the real window it puts up. The fixture loads
// the plug-in afresh for each test and unloads it afterwards. A test hands the blocking About call
// to a DialogSession, finds the box by its title, examines it while the call is still in progress,
// then dismisses it and waits for the close.
class AboutBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(PrepareDialogHost()); }
  void SetUp() override {
    plugin_ = LoadPlugin();
    ASSERT_NE(plugin_.record, nullptr) << "in_Vantrel.dll did not load";
  }
  void TearDown() override { UnloadPlugin(plugin_); }

  LoadedPlugin plugin_;
};

// Returning TRUE keeps the enumeration going past children of other classes. A class name too long
// for the buffer is cut to 15 characters, so it still cannot match.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
  char name[16] = {};
  GetClassNameA(child, name, sizeof name);
  if (lstrcmpiA(name, "Static") == 0)
    reinterpret_cast<std::vector<std::string>*>(param)->push_back(WindowText(child));
  return TRUE;
}

// A file that cannot be opened gives an empty vector, which the caller's size check then reports.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST_F(AboutBox, ShowsNameHostVersionAndCreditsAndOkClosesIt) {
  DialogSession session([this] { plugin_.record->About(nullptr); });
  HWND box = session.WaitForDialog("About Vantrel");
  ASSERT_NE(box, nullptr);

  // The title line ends in the trade mark sign of the ANSI code page, one byte.
  EXPECT_EQ(ControlText(box, IDC_ABOUT_TITLE), "Vantrel for ZovorUruvid\x99");
  EXPECT_EQ(ControlText(box, IDC_ABOUT_VERSION), std::string("Version ") + kVersionText);
  std::vector<std::string> lines;
  EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&lines));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Vantrel for ZovorUruvid\x99");
  EXPECT_EQ(lines[2], std::string("Version ") + kVersionText);
  // The project's addresses, or that it has none: never a placeholder.
  EXPECT_EQ(lines[3], MakeAboutWebLine(kProjectUrl));
  EXPECT_EQ(lines[4], MakeAboutMailLine(kProjectMail));
  for (const std::string& line : lines) EXPECT_EQ(line.find("example."), std::string::npos) << line;
  for (const std::string& line : lines) EXPECT_FALSE(line.empty());

  const std::string picture = SaveScreenshot(box, "about_box");
  ASSERT_FALSE(picture.empty());
  const std::vector<uint8_t> png = ReadFileBytes(picture);
  // A PNG's 8-byte signature and 25-byte IHDR chunk make 33 bytes, so the header reads below stay
  // in range.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  RECT frame;
  GetWindowRect(box, &frame);
  // IHDR holds the width big-endian at offset 16: bytes 0, 0, 1, 144 give 256 + 144 = 400.
  EXPECT_EQ(png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19], frame.right - frame.left);
  // A blank capture would be one colour throughout: the text must show up.
  EXPECT_GT(std::set<uint8_t>(png.begin() + 60, png.end() - 16).size(), 8u);

  Click(box, IDOK);
  EXPECT_TRUE(session.WaitForClose());
}

TEST_F(AboutBox, EveryWayOfDismissingItClosesIt) {
  struct Way {
    const char* name;
    UINT message;
    WPARAM wparam;
  } ways[] = {
      {"Enter key", WM_KEYDOWN, VK_RETURN},
      {"Escape key", WM_KEYDOWN, VK_ESCAPE},
      {"close box", WM_SYSCOMMAND, SC_CLOSE},
  };
  for (const Way& way : ways) {
    DialogSession session([this] { plugin_.record->About(nullptr); });
    HWND box = session.WaitForDialog("About Vantrel");
    ASSERT_NE(box, nullptr) << way.name;
    // Keys go through the dialog's own message loop, as typed keys do.
    HWND target = way.message == WM_KEYDOWN ? GetDlgItem(box, IDOK) : box;
    // Posting queues the message and returns at once, leaving WaitForClose to see the result.
    PostMessageA(target, way.message, way.wparam, 0);
    EXPECT_TRUE(session.WaitForClose()) << way.name;
  }
}

TEST_F(AboutBox, IsOwnedByTheHostWindowAndReleasesIt) {
  HWND owner = nullptr;
  DialogSession session([this, &owner] {
    // Created inside the callback because only the thread that creates a window may destroy it. It
    // is set before About runs, so it is valid once the box is found.
    owner = CreateWindowExA(0, "Static", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                            nullptr, nullptr, nullptr, nullptr);
    plugin_.record->About(owner);
    // Runs only after About returns, when the owner must accept input again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
  });
  HWND box = session.WaitForDialog("About Vantrel");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
  EXPECT_FALSE(IsWindowEnabled(owner)) << "a modal box disables its owner";
  Click(box, IDOK);
  EXPECT_TRUE(session.WaitForClose());
}

}  // namespace
