// The release's setup program and its uninstaller, run as users and scripted
// set-ups run them: against fake player folders (a folder with Plugins) and the
// registry keys a player writes. The package test makes the setup program; this
// program runs from a scratch copy of itself, whose in_Vantrel.dll is the build's.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/version.h"
#include "disc_model.h"
#include "folder_names.h"
#include "host_api/host_records.h"
#include "sector_stream_check.h"
#include "win32/build_screenshot.h"
#include "win32/plugin_session.h"
#include "win32/scratch_copy.h"

namespace {

constexpr char kPlayerKey[] = "Software\\ZovorUruvid";
constexpr char kPlayerUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZovorUruvid";
constexpr char kOwnUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel";
constexpr char kSection[] = "Vantrel Input Plugin";
constexpr DWORD kRefused = 2;
constexpr DWORD kWaitMs = 60000;

// The setup program's Unix path, from the test's environment, as Wine sees it.
std::string SetupProgramPath() {
  const char* unix_path = std::getenv("VANTREL_SETUP_PROGRAM");
  std::string path = std::string("Z:") + (unix_path ? unix_path : "");
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadWhole(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
  }
  return text;
}

void WriteWhole(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Removes a folder with everything in it.
void RemoveFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

void SetValue(HKEY root, const char* key, const char* name, const std::string& value) {
  HKEY handle;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr), ERROR_SUCCESS);
  RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
}

// A text value, or "(none)" when the key or the value is missing.
std::string Value(HKEY root, const char* key, const char* name) {
  char value[1024] = {};
  DWORD size = sizeof value - 1;
  if (RegGetValueA(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return "(none)";
  return value;
}

DWORD NumberValue(HKEY root, const char* key, const char* name) {
  DWORD value = 0, size = sizeof value;
  RegGetValueA(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  return value;
}

bool KeyExists(HKEY root, const char* key) {
  HKEY handle;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

void ForgetEveryKey() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    for (const char* key : {kPlayerKey, kPlayerUninstallKey, kOwnUninstallKey}) RegDeleteKeyA(root, key);
}

struct Finished {
  bool ended = false;
  DWORD exit_code = 0;
};

// Starts a program and waits for it to end (ended false after kWaitMs, when it is stopped).
Finished RunProgram(const std::string& command_line, const char* environment = nullptr) {
  Finished result;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string line = command_line;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, const_cast<char*>(environment), nullptr,
                      &startup, &process))
    return result;
  if (WaitForSingleObject(process.hProcess, kWaitMs) == WAIT_OBJECT_0) {
    result.ended = true;
    GetExitCodeProcess(process.hProcess, &result.exit_code);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

struct TopWindows {
  DWORD process_id;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto* windows = reinterpret_cast<TopWindows*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == windows->process_id && IsWindowVisible(window)) windows->found.push_back(window);
  return TRUE;
}

// A visible top-level window of the process other than skip; nullptr after a while.
HWND WaitForWindowOf(DWORD process_id, HWND skip) {
  for (int waited = 0; waited < 20000; waited += 50) {
    TopWindows windows{process_id, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows.found)
      if (window != skip) return window;
    Sleep(50);
  }
  return nullptr;
}

// Another process's control text (WM_GETTEXT crosses processes; GetWindowText would not ask it).
std::string TextOf(HWND window) {
  char text[1024] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

struct ChildSearch {
  std::string text_start;
  HWND found;
};

BOOL CALLBACK MatchChild(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  if (IsWindowVisible(child) && TextOf(child).rfind(search->text_start, 0) == 0) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

// The visible control, on any page, whose text starts so; nullptr after a while.
HWND WaitForControl(HWND top, const std::string& text_start) {
  for (int waited = 0; waited < 20000; waited += 50) {
    ChildSearch search{text_start, nullptr};
    EnumChildWindows(top, MatchChild, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(50);
  }
  return nullptr;
}

// A setup program or uninstaller run as a user runs it: its windows, its buttons.
class Interactive {
 public:
  explicit Interactive(const std::string& command_line) {
    std::string line = command_line;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
      window_ = WaitForWindowOf(process_.dwProcessId, nullptr);
  }
  ~Interactive() {
    if (!process_.hProcess) return;
    TerminateProcess(process_.hProcess, 1);  // a no-op once it has ended
    WaitForSingleObject(process_.hProcess, kWaitMs);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Interactive(const Interactive&) = delete;
  Interactive& operator=(const Interactive&) = delete;

  HWND Window() const { return window_; }
  // Next, Install, Uninstall, Finish or Close: the button in the default place.
  void PressNext() { PostMessageA(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
  // The text of the message box that the program shows now.
  std::string MessageText() {
    HWND box = WaitForWindowOf(process_.dwProcessId, window_);
    if (!box) return "(no message)";
    char message[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, message, sizeof message);  // a message box's text
    return message;
  }
  // Presses the default button until the program ends (it stays disabled while
  // files are copied); ended false after kWaitMs.
  Finished FinishByNext() {
    Finished result;
    for (DWORD waited = 0; waited < kWaitMs && !result.ended; waited += 200) {
      PressNext();
      if (WaitForSingleObject(process_.hProcess, 200) == WAIT_OBJECT_0) result.ended = true;
    }
    if (result.ended) GetExitCodeProcess(process_.hProcess, &result.exit_code);
    return result;
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// Runs the setup program as a user does, on the folder given: presses Next on the
// folder page and returns the text of the message box that answers.
std::string MessageOnNext(const std::string& folder) {
  Interactive setup(Quoted(SetupProgramPath()) + " /D=" + folder);
  if (!setup.Window()) return "(no window)";
  setup.PressNext();
  return setup.MessageText();
}

class SetupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetEveryKey();
    ASSERT_TRUE(Exists(SetupProgramPath())) << SetupProgramPath() << ": run the package test first";
    // The DLL the release holds: the built one without its debugging symbols,
    // staged beside the setup program.
    const std::string setup = SetupProgramPath();
    built_dll_ = ReadWhole(setup.substr(0, setup.rfind('\\') + 1) + "stage\\in_Vantrel.dll");
    ASSERT_FALSE(built_dll_.empty());
  }
  void TearDown() override { ForgetEveryKey(); }

  // A fresh player folder (a space in its name, as in Program Files), with its
  // Plugins folder unless told otherwise; its path ends without a backslash.
  std::string NewPlayerFolder(bool with_plugins = true) {
    static int made = 0;
    std::string folder = ProgramDirectory() + "Fake Player " + std::to_string(++made);
    CreateDirectoryA(folder.c_str(), nullptr);
    if (with_plugins) CreateDirectoryA((folder + "\\Plugins").c_str(), nullptr);
    return folder;
  }

  Finished Install(const std::string& arguments = "") {
    return RunProgram(Quoted(SetupProgramPath()) + " /S" + (arguments.empty() ? "" : " " + arguments));
  }

  // The uninstaller as Windows runs it: a copy of itself outside the folder it
  // removes (which it then may delete), told the folder with _?=.
  Finished Uninstall(const std::string& player, const std::string& arguments = "/S",
                     const char* environment = nullptr) {
    return RunProgram(UninstallCommand(player, arguments), environment);
  }
  std::string UninstallCommand(const std::string& player, const std::string& arguments) {
    std::string copy = ProgramDirectory() + "uninstaller-copy.exe";
    CopyFileA((player + "\\Plugins\\Vantrel-uninstall.exe").c_str(), copy.c_str(), FALSE);
    return Quoted(copy) + " " + arguments + " _?=" + player + "\\Plugins";
  }

  std::string built_dll_;
};

TEST_F(SetupProgram, FindsThePlayerByItsKeyInstallsTheBuiltDllThereAndThePlayerPlaysFromIt) {
  std::string player = NewPlayerFolder();
  SetValue(HKEY_CURRENT_USER, kPlayerKey, nullptr, player);

  Finished installed = Install();
  ASSERT_TRUE(installed.ended);
  EXPECT_EQ(installed.exit_code, 0u);
  std::string plugins = player + "\\Plugins\\";
  EXPECT_TRUE(ReadWhole(plugins + "in_Vantrel.dll") == built_dll_) << "not the built DLL";
  EXPECT_NE(ReadWhole(plugins + "Vantrel-guide.txt").find(std::string("Vantrel ") + kVersionText), std::string::npos);
  EXPECT_NE(ReadWhole(plugins + "Vantrel-license.txt").find("MIT License"), std::string::npos);
  EXPECT_TRUE(Exists(plugins + "Vantrel-uninstall.exe"));

  // The entry of Apps / Programs and Features, for this user.
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kOwnUninstallKey, "DisplayVersion"), kVersionText);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kOwnUninstallKey, "Publisher"), "The Vantrel developers");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kOwnUninstallKey, "InstallLocation"), player);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kOwnUninstallKey, "UninstallString"),
            Quoted(plugins + "Vantrel-uninstall.exe"));
  EXPECT_GE(NumberValue(HKEY_CURRENT_USER, kOwnUninstallKey, "EstimatedSize") * 1024, built_dll_.size());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kOwnUninstallKey));

  // The player loads the plug-in from its Plugins folder and plays a track with it.
  PluginSession session;
  session.plugin_path = plugins + "in_Vantrel.dll";
  session.drive.InsertDisc(MakeAudioDisc({300, 200}));
  ASSERT_TRUE(session.Start({{"UseCDDB", "0"}}));
  char loaded[MAX_PATH] = {};
  GetModuleFileNameA(session.plugin.module, loaded, MAX_PATH);
  EXPECT_STRCASEEQ(loaded, session.plugin_path.c_str());
  ASSERT_EQ(session.host->Play("D:\\Track02.cda"), 0);
  ASSERT_TRUE(session.host->WaitForMessage(kHostMessageEndOfTrack, kWaitMs));
  EXPECT_TRUE(HoldsSectors(session.host->Pcm(), 300, 200));
  session.host->Stop();
}

// The same as a user sees it: the folder page offers the player's folder, Install
// and Finish; the uninstaller's page says what stays, its check box off.
TEST_F(SetupProgram, AUserInstallsIntoTheFolderOfferedAndUninstallsKeepingTheirFiles) {
  // Where a player usually is, so that the pictures show what users see.
  std::string player = "C:\\Program Files\\ZovorUruvid";
  RemoveFolder(player);
  CreateDirectoryA(player.c_str(), nullptr);
  CreateDirectoryA((player + "\\Plugins").c_str(), nullptr);
  SetValue(HKEY_CURRENT_USER, kPlayerKey, nullptr, player);
  {
    Interactive setup(Quoted(SetupProgramPath()));
    ASSERT_NE(setup.Window(), nullptr);
    EXPECT_NE(WaitForControl(setup.Window(), "Setup found ZovorUruvid in the folder below."), nullptr);
    EXPECT_NE(WaitForControl(setup.Window(), player), nullptr) << "the folder offered";
    SaveBuildScreenshot(setup.Window(), "setup_folder");
    setup.PressNext();  // Install
    ASSERT_NE(WaitForControl(setup.Window(), "Completing"), nullptr);
    Finished installed = setup.FinishByNext();
    ASSERT_TRUE(installed.ended);
    EXPECT_EQ(installed.exit_code, 0u);
  }
  EXPECT_TRUE(ReadWhole(player + "\\Plugins\\in_Vantrel.dll") == built_dll_);

  const std::string settings = "[Vantrel Input Plugin]\r\nUseCDDB=1\r\n";
  WriteWhole(player + "\\ZovorUruvid.ini", settings);
  Interactive uninstaller(UninstallCommand(player, ""));
  ASSERT_NE(uninstaller.Window(), nullptr);
  HWND says = WaitForControl(uninstaller.Window(), "This removes in_Vantrel.dll, Vantrel-guide.txt, Vantrel-license.txt and this uninstaller");
  ASSERT_NE(says, nullptr);
  EXPECT_NE(TextOf(says).find("Your own files stay as they are: ZovorUruvid.ini in " + player), std::string::npos);
  HWND box = WaitForControl(uninstaller.Window(), "Also remove Vantrel's section of ZovorUruvid.ini");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SaveBuildScreenshot(uninstaller.Window(), "uninstall");
  Finished removed = uninstaller.FinishByNext();  // Uninstall, then Close
  ASSERT_TRUE(removed.ended);
  EXPECT_EQ(removed.exit_code, 0u);
  EXPECT_TRUE(NamesInFolder(player + "\\Plugins\\").empty());
  EXPECT_EQ(ReadWhole(player + "\\ZovorUruvid.ini"), settings);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kOwnUninstallKey));
  RemoveFolder(player);
}

// Where a silent install without /D= goes: the first registered folder, in the
// order the guide gives, that has a Plugins folder.
TEST_F(SetupProgram, FindsThePlayerFolderFromTheKeysInTheirOrder) {
  struct Registration {
    HKEY root;
    const char* key;
    const char* name;  // nullptr: the key's default value
    int folder;        // which of the case's folders, by number
    const char* form;  // how the value holds it: %s is the folder
  };
  struct Case {
    const char* what;
    std::vector<Registration> registered;
    int expected;  // the folder that gets the plug-in
  };
  const Case cases[] = {
      {"the player's key under HKLM", {{HKEY_LOCAL_MACHINE, kPlayerKey, nullptr, 0, "%s"}}, 0},
      {"its uninstall entry's InstallLocation",
       {{HKEY_CURRENT_USER, kPlayerUninstallKey, "InstallLocation", 0, "%s\\"}}, 0},
      {"its uninstall entry's UninstallString, quoted with arguments",
       {{HKEY_LOCAL_MACHINE, kPlayerUninstallKey, "UninstallString", 0, "\"%s\\uninstall.exe\" /x"}}, 0},
      {"HKCU before HKLM",
       {{HKEY_LOCAL_MACHINE, kPlayerKey, nullptr, 1, "%s"}, {HKEY_CURRENT_USER, kPlayerKey, nullptr, 0, "%s"}}, 0},
      {"the key before the uninstall entry",
       {{HKEY_CURRENT_USER, kPlayerUninstallKey, "InstallLocation", 1, "%s"},
        {HKEY_LOCAL_MACHINE, kPlayerKey, nullptr, 0, "%s"}}, 0},
      {"a registered folder without Plugins passed over",
       {{HKEY_CURRENT_USER, kPlayerKey, nullptr, 2, "%s"},
        {HKEY_LOCAL_MACHINE, kPlayerUninstallKey, "UninstallString", 0, "%s\\uninstall.exe"}}, 0},
      {"this plug-in's own entry first, for an upgrade",
       {{HKEY_CURRENT_USER, kPlayerKey, nullptr, 1, "%s"},
        {HKEY_CURRENT_USER, kOwnUninstallKey, "InstallLocation", 0, "%s"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetEveryKey();
    std::string folders[] = {NewPlayerFolder(), NewPlayerFolder(), NewPlayerFolder(false)};
    for (const Registration& r : c.registered) {
      char value[MAX_PATH * 2];
      std::snprintf(value, sizeof value, r.form, folders[r.folder].c_str());
      SetValue(r.root, r.key, r.name, value);
    }
    Finished installed = Install();
    ASSERT_TRUE(installed.ended);
    EXPECT_EQ(installed.exit_code, 0u);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Exists(folders[i] + "\\Plugins\\in_Vantrel.dll"), i == c.expected) << "folder " << i;
  }
}

TEST_F(SetupProgram, AFolderWithoutPluginsIsRefusedInOneSentenceAndGetsNothing) {
  std::string folder = NewPlayerFolder(false);
  Finished installed = Install("/D=" + folder);
  ASSERT_TRUE(installed.ended);
  EXPECT_EQ(installed.exit_code, kRefused);
  EXPECT_TRUE(NamesInFolder(folder + "\\").empty());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kOwnUninstallKey));

  EXPECT_EQ(MessageOnNext(folder),
            "There is no Plugins folder in " + folder + ": choose the folder ZovorUruvid is installed in.");
  EXPECT_TRUE(NamesInFolder(folder + "\\").empty());
}

TEST_F(SetupProgram, ThePluginsFolderChosenItselfStandsForThePlayersFolder) {
  std::string player = NewPlayerFolder();
  Finished installed = Install("/D=" + player + "\\Plugins");
  ASSERT_TRUE(installed.ended);
  EXPECT_EQ(installed.exit_code, 0u);
  EXPECT_TRUE(Exists(player + "\\Plugins\\in_Vantrel.dll"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kOwnUninstallKey, "InstallLocation"), player);
}

TEST_F(SetupProgram, AnInstallWhileThePlayerHoldsTheDllIsRefusedAndChangesNothing) {
  std::string player = NewPlayerFolder();
  std::string dll = player + "\\Plugins\\in_Vantrel.dll";
  ASSERT_TRUE(CopyFileA((ProgramDirectory() + "in_Vantrel.dll").c_str(), dll.c_str(), FALSE));
  HMODULE held = LoadLibraryA(dll.c_str());  // as a running player holds it
  ASSERT_NE(held, nullptr);

  Finished installed = Install("/D=" + player);
  ASSERT_TRUE(installed.ended);
  EXPECT_EQ(installed.exit_code, kRefused);
  EXPECT_EQ(NamesInFolder(player + "\\Plugins\\"), std::vector<std::string>{"in_Vantrel.dll"});
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kOwnUninstallKey));
  EXPECT_EQ(MessageOnNext(player),
            "in_Vantrel.dll is in use: close ZovorUruvid (and any other program using the plug-in), then run "
            "this again.");

  FreeLibrary(held);
  EXPECT_TRUE(ReadWhole(dll) == ReadWhole(ProgramDirectory() + "in_Vantrel.dll")) << "left as it was";
}

TEST_F(SetupProgram, AnUpgradeReplacesTheDllAndKeepsTheSettings) {
  std::string player = NewPlayerFolder();
  std::string settings = player + "\\ZovorUruvid.ini";
  const std::string kept = "[Vantrel Input Plugin]\r\nUseCDDB=1\r\nInterfaceOfD:\\=2\r\n[Player]\r\nVolume=7\r\n";
  WriteWhole(settings, kept);
  WriteWhole(player + "\\Plugins\\in_Vantrel.dll", "an older build");
  SetValue(HKEY_CURRENT_USER, kOwnUninstallKey, "DisplayVersion", "2.00");
  SetValue(HKEY_CURRENT_USER, kOwnUninstallKey, "InstallLocation", player);

  Finished installed = Install();
  ASSERT_TRUE(installed.ended);
  EXPECT_EQ(installed.exit_code, 0u);
  EXPECT_TRUE(ReadWhole(player + "\\Plugins\\in_Vantrel.dll") == built_dll_);
  EXPECT_EQ(ReadWhole(settings), kept);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kOwnUninstallKey, "DisplayVersion"), kVersionText);
}

// The uninstaller's environment: this one's with APPDATA pointing at a folder of
// the test's own, where the plug-in would keep its names file.
std::string EnvironmentWithAppData(const std::string& app_data) {
  std::string block;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry; entry += std::strlen(entry) + 1)
    if (_strnicmp(entry, "APPDATA=", 8) != 0) block.append(entry, std::strlen(entry) + 1);
  FreeEnvironmentStringsA(strings);
  block += "APPDATA=" + app_data;
  block += '\0';
  return block;
}

TEST_F(SetupProgram, ASilentUninstallRemovesWhatWasInstalledAndLeavesTheUsersFiles) {
  std::string app_data = ProgramDirectory() + "AppData";
  CreateDirectoryA(app_data.c_str(), nullptr);
  CreateDirectoryA((app_data + "\\Vantrel").c_str(), nullptr);
  const std::string names = "[DE30C0DE]\r\nTitle=A440 Sine\r\n";
  const std::string settings = "[Vantrel Input Plugin]\r\nUseCDDB=1\r\n[Player]\r\nVolume=7\r\n";
  std::string environment = EnvironmentWithAppData(app_data);

  struct Case {
    const char* what;
    const char* arguments;
    bool user_files_stay;
  };
  for (const Case& c : {Case{"the default", "/S", true}, Case{"asked to remove them", "/S /RemoveUserFiles", false}}) {
    SCOPED_TRACE(c.what);
    std::string player = NewPlayerFolder();
    ASSERT_EQ(Install("/D=" + player).exit_code, 0u);
    WriteWhole(player + "\\ZovorUruvid.ini", settings);
    WriteWhole(app_data + "\\Vantrel\\disc-names.txt", names);
    WriteWhole(player + "\\Plugins\\in_other.dll", "another plug-in");

    Finished removed = Uninstall(player, c.arguments, environment.c_str());
    ASSERT_TRUE(removed.ended);
    EXPECT_EQ(removed.exit_code, 0u);
    EXPECT_EQ(NamesInFolder(player + "\\Plugins\\"), std::vector<std::string>{"in_other.dll"});
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kOwnUninstallKey));
    if (c.user_files_stay) {
      EXPECT_EQ(ReadWhole(player + "\\ZovorUruvid.ini"), settings);
      EXPECT_EQ(ReadWhole(app_data + "\\Vantrel\\disc-names.txt"), names);
    } else {
      std::string left = ReadWhole(player + "\\ZovorUruvid.ini");
      EXPECT_EQ(left.find(kSection), std::string::npos) << left;
      EXPECT_NE(left.find("Volume=7"), std::string::npos) << left;
      EXPECT_FALSE(Exists(app_data + "\\Vantrel"));
    }
  }
}

TEST_F(SetupProgram, TheUninstallerRefusesWhileThePlayerHoldsTheDll) {
  std::string player = NewPlayerFolder();
  ASSERT_EQ(Install("/D=" + player).exit_code, 0u);
  HMODULE held = LoadLibraryA((player + "\\Plugins\\in_Vantrel.dll").c_str());
  ASSERT_NE(held, nullptr);
  Finished removed = Uninstall(player);
  FreeLibrary(held);
  ASSERT_TRUE(removed.ended);
  EXPECT_EQ(removed.exit_code, kRefused);
  EXPECT_TRUE(Exists(player + "\\Plugins\\in_Vantrel.dll"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kOwnUninstallKey));
}

}  // namespace

int main(int argc, char** argv) {
  KeepScreenshotsInBuildTree();
  int code;
  if (!RunFromScratchCopy(code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
