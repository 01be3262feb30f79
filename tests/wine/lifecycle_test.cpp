// Init, Quit and the settings object's life. The settings file lives beside
// the host program, so this program runs from a scratch copy of itself (with
// the DLL) and is its own host: through the shipped DLL for what the host's
// callbacks reach, and through the same code linked in for the settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "common/version.h"
#include "config/win32/configuration_unit.h"
#include "config/win32/settings_holder.h"
#include "device/win32/cdaspi.h"
#include "host/win32/callbacks.h"
#include "host/win32/lifecycle.h"
#include "metadata/win32/disc_metadata.h"
#include "playback/playback_state.h"
#include "playback/win32/play_start.h"
#include "win32/device_bench.h"
#include "win32/plugin_loader.h"
#include "win32/scratch_copy.h"
#include "win32/scratch_copy_tests.h"

namespace {

const char kSection[] = "Vantrel Input Plugin";

std::string SettingsFile() { return ProgramDirectory() + "ZovorUruvid.ini"; }

bool SettingsFileExists() { return GetFileAttributesA(SettingsFile().c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadSettingsFile() {
  std::string text;
  if (std::FILE* file = std::fopen(SettingsFile().c_str(), "rb")) {
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
  }
  return text;
}

void WriteSettingsFile(const std::string& text) {
  std::FILE* file = std::fopen(SettingsFile().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Sets every persisted field away from its default.
void MakeChanges(TConfigurationValues& v) {
  v.Priority = 2;
  v.UseCDDB = v.UseLocalCDDB = v.UseProxy = true;
  v.Protocol = 1;
  v.CDDBAddress = "cddb.example:8880";
  v.ProxyAddress = "127.0.0.1:3128";
  v.TitleFormat = "%3: %1 - %2";
  for (unsigned i = 0; i < v.DriveCount; ++i) {
    TDrive& d = v.Drives[i];
    d.Interface = kInterfaceCdrom;
    d.BufferSize = 8 << i;
    d.DeviceNumber = static_cast<uint8_t>(1 - i);
    d.CommandStyle = 1;
    d.Speed = 180u << i;
    d.ReadRetries = 3 + i;
    d.IgnoreReadErrors = true;
  }
}

// The lookup thread calls the completion routine.
DWORD WINAPI NotifyFromAnotherThread(void*) {
  NotifyTitleUpdate(nullptr);
  return 0;
}

// Drives D and E, both ASPI devices as well, for this program's own calls.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    BenchDriveOptions second;
    second.address.target = 1;
    bench_.AddDrive('D', d_);
    bench_.AddDrive('E', e_, second);
    ASSERT_TRUE(bench_.Attach(GetModuleHandleA(nullptr)));
  }
  void TearDown() override {
    Quit();
    UnloadAspi();
    AspiWaitLimitMs = 30000;
    DeleteFileA(SettingsFile().c_str());
  }
  VirtualDrive d_, e_;
  DeviceBench bench_;
};

class RestartedHost : public Lifecycle {};

TEST_F(Lifecycle, QuitWithoutSettingsUseWritesNoFile) {
  LoadedPlugin plugin = LoadPlugin();
  ASSERT_NE(plugin.record, nullptr);
  plugin.record->Init();
  plugin.record->Quit();
  UnloadPlugin(plugin);
  EXPECT_FALSE(SettingsFileExists());

  // The same through the linked code, where the objects can be seen.
  Init();
  EXPECT_NE(GetDiscMetadata(), nullptr);
  Quit();
  EXPECT_EQ(GetDiscMetadata(), nullptr);
  EXPECT_FALSE(SettingsFileExists());
}

TEST_F(Lifecycle, InitMakesTheDiscInfoObjectAndIdlesThePlaybackState) {
  PlaybackState.Tested = {"D:", 0x0102, 24};
  PlaybackState.TrackLength = 1234;
  Init();
  std::shared_ptr<TDiscMetadata> info = GetDiscMetadata();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->ClientName(), "Vantrel_plugin_for_ZovorUruvid");
  EXPECT_EQ(info->ClientVersion(), kVersionText);
  EXPECT_EQ(info->OnLookupDone(), &NotifyTitleUpdate);
  EXPECT_EQ(PlaybackState.Tested.address, kNoTestedAddress);
  EXPECT_EQ(PlaybackState.Tested.buffer_size, 0u);
  EXPECT_EQ(PlaybackState.Tested.drive, "");
  EXPECT_EQ(PlaybackState.TrackLength, 1234) << "the track outlives Init";

  PlaybackState.Tested.drive = "E:";
  PlaybackState.CurrentFileName = "E:\\Track01.cda";
  Quit();
  EXPECT_EQ(PlaybackState.Tested.drive, "");
  EXPECT_EQ(PlaybackState.CurrentFileName, "");
  EXPECT_EQ(PlaybackState.TrackLength, 1234);
}

// The settings as every thread sees them: copies taken under their lock.
TConfigurationValues SettingsNow() {
  TConfigurationValues values;
  TAspiDeviceTable devices;
  EXPECT_TRUE(CopySettings(values, devices));
  return values;
}

TEST_F(Lifecycle, InitReadsTheFileBesideTheHostOnce) {
  WriteSettingsFile("[Vantrel Input Plugin]\r\nPriority=2\r\nUseLocalCDDB=1\r\nCDDBAddress=a.example\r\n");
  Init();
  EXPECT_EQ(SettingsNow().Priority, 2);
  EXPECT_EQ(SettingsNow().DriveCount, 2u);
  EXPECT_TRUE(GetDiscMetadata()->UseLocalCDDB());
  EXPECT_EQ(GetDiscMetadata()->Servers().CDDBAddress, "a.example");
  std::unique_ptr<TCFG> settings = RemoveSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->FileName, SettingsFile());
  EXPECT_EQ(settings->DiscMetadata, GetDiscMetadata().get());
  InstallSettings(std::move(settings));

  std::string rewritten = "[Vantrel Input Plugin]\r\nPriority=0\r\n";
  WriteSettingsFile(rewritten);
  Init();  // a second Init keeps what the first made
  EXPECT_EQ(SettingsNow().Priority, 2) << "the file is read once";

  Quit();  // nothing changed: the file stays as it is
  EXPECT_EQ(ReadSettingsFile(), rewritten);
}

// Before Init and after Quit there are no settings: what needs them fails
// at once instead of making them on whichever thread asks.
TEST_F(Lifecycle, WithoutInitThereAreNoSettings) {
  TConfigurationValues values;
  TAspiDeviceTable devices;
  EXPECT_FALSE(CopySettings(values, devices));
  d_.InsertDisc(MakeAudioDisc({3000}, 0x5E771267));
  ASSERT_TRUE(TakePlayRequest(ParseTrackName("D:\\Track01.cda")));
  EXPECT_EQ(PlayTrack(ModuleRecord(), ParseTrackName("D:\\Track01.cda")), -2);
  EXPECT_EQ(d_.Counts().Total(), 0u);
  Init();
  EXPECT_TRUE(CopySettings(values, devices));
  Quit();
  EXPECT_FALSE(CopySettings(values, devices));
}

DWORD WINAPI InitOnAnotherThread(void*) {
  Init();
  return 0;
}

// Init scans ASPI before any other thread can reach the settings: a caller
// on another thread (an extended read, a file-info scan) meanwhile finds no
// settings at once, instead of waiting under the settings lock for a device
// that does not answer.
TEST_F(Lifecycle, NoOtherThreadWaitsForInitsAspiScan) {
  AspiSetup hung;
  hung.completion = AspiCompletion::Never;
  bench_.SetAspi(hung);
  AspiWaitLimitMs = 3000;
  HANDLE init = CreateThread(nullptr, 0, InitOnAnotherThread, nullptr, 0, nullptr);
  ASSERT_NE(init, nullptr);
  for (int i = 0; i < 500 && bench_.AspiRequests().empty(); ++i) Sleep(10);
  ASSERT_FALSE(bench_.AspiRequests().empty()) << "the scan has begun";
  TConfigurationValues values;
  TAspiDeviceTable devices;
  EXPECT_FALSE(CopySettings(values, devices)) << "answered while the scan waits";
  EXPECT_EQ(WaitForSingleObject(init, 30000), WAIT_OBJECT_0);
  CloseHandle(init);
  EXPECT_TRUE(CopySettings(values, devices));
  EXPECT_EQ(devices.AspiDeviceCount, 0) << "the device that never answered is not listed";
}

TEST_F(Lifecycle, QuitSavesAndARestartedHostReadsTheSameSettings) {
  Init();
  TConfigurationValues changed = SettingsNow();
  MakeChanges(changed);
  StorePageSettings(changed);
  for (unsigned i = 0; i < changed.DriveCount; ++i) StoreDriveOptions(changed.Drives[i]);
  Quit();
  ASSERT_TRUE(SettingsFileExists());
  char value[16] = {};
  GetPrivateProfileStringA(kSection, "SpeedOfE:\\", "", value, sizeof value, SettingsFile().c_str());
  EXPECT_STREQ(value, "360");
  EXPECT_EQ(RunThisProgramAgain("--gtest_filter=RestartedHost.DISABLED_SeesTheSavedSettings "
                                "--gtest_also_run_disabled_tests"),
            0);
}

// Run by the test above in a fresh process: the restarted host.
TEST_F(RestartedHost, DISABLED_SeesTheSavedSettings) {
  Init();
  std::unique_ptr<TCFG> settings = RemoveSettings();
  ASSERT_NE(settings, nullptr);
  TConfigurationValues expected = settings->Values;
  MakeChanges(expected);
  EXPECT_FALSE(ValuesDiffer(settings->Values, expected));
  EXPECT_FALSE(settings->IsModified());
  EXPECT_TRUE(GetDiscMetadata()->Servers().UseProxy);
  InstallSettings(std::move(settings));
}

// The plug-in as the host runs it: settings read at Init, once.
TEST_F(Lifecycle, TheShippedPluginReadsItsSettingsOnceAndQuitWritesNothingUnchanged) {
  WriteSettingsFile("[Vantrel Input Plugin]\r\nInterfaceOfD:\\=2\r\n");
  d_.InsertDisc(MakeAudioDisc({3000, 750}, 0x5E771265));
  LoadedPlugin plugin = LoadPlugin();
  ASSERT_NE(plugin.record, nullptr);
  ASSERT_TRUE(bench_.Attach(plugin.module));
  plugin.record->Init();
  char title[2048] = {};
  int length = 0;
  plugin.record->GetFileInfo("D:\\Track02.cda", title, &length);
  EXPECT_EQ(length, 10000);
  EXPECT_EQ(d_.Counts().toc_ioctl, 1u) << "the Win32 interface from the file";

  std::string rewritten = "[Vantrel Input Plugin]\r\nInterfaceOfD:\\=1\r\n";
  WriteSettingsFile(rewritten);
  d_.InsertDisc(MakeAudioDisc({3000}, 0x5E771266));
  plugin.record->GetFileInfo("D:\\Track01.cda", title, &length);
  EXPECT_EQ(d_.Counts().toc_ioctl, 2u) << "the settings are not read again";
  EXPECT_EQ(d_.Counts().read_toc, 0u);

  plugin.record->Quit();
  EXPECT_EQ(ReadSettingsFile(), rewritten);
  bench_.Detach();  // before the module goes
  UnloadPlugin(plugin);
}

TEST_F(Lifecycle, NotifyTitleUpdateAsksTheHostForTitles) {
  HWND window = CreateWindowExA(0, "STATIC", "host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ModuleRecord().hMainWindow = window;
  HANDLE thread = CreateThread(nullptr, 0, NotifyFromAnotherThread, nullptr, 0, nullptr);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_EQ(message.lParam, 243);
  EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));

  ModuleRecord().hMainWindow = nullptr;  // a host without a main window
  NotifyTitleUpdate(nullptr);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) { return RunTestsFromScratchCopy(argc, argv); }
