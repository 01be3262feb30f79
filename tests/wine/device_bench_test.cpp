// The device bench itself: the machine it presents to an attached module and
// what it records, for this program and for the shipped DLL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "disc_model.h"
#include "virtual_drive.h"
#include "win32/bench_state.h"
#include "win32/device_bench.h"
#include "win32/iat_hook.h"
#include "win32/plugin_loader.h"

namespace {

// Attaching the bench to this program's own module sends the plain Windows calls in the tests to
// the bench. The drives are declared before the bench and so outlive it. The bench works on these
// very objects, which is why counts and faults on d_ take effect after AddDrive.
class Bench : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.InsertDisc(MakeAudioDisc({100}, 0x12345678));
    bench_.AddDrive('D', d_);
    bench_.AddDrive('e', e_);  // no disc
    ASSERT_TRUE(bench_.Attach(GetModuleHandleA(nullptr)));
  }
  VirtualDrive d_;
  VirtualDrive e_;
  DeviceBench bench_;
};

TEST_F(Bench, TheMachineHasAFixedCAndTheBenchDrivesAsCdRoms) {
  char list[64];
  // Filled with a visible character first, so that the nulls compared below must have been written
  // by the call.
  std::memset(list, 'x', sizeof list);
  DWORD length = GetLogicalDriveStringsA(sizeof list, list);
  // Three roots of four characters each, counting their nulls, make 12. The extra null that closes
  // the list is not counted, so a buffer needs 13.
  EXPECT_EQ(length, 12u);
  // The explicit length of 13 keeps the embedded nulls in the comparison.
  EXPECT_EQ(std::string(list, 13), std::string("C:\\\0D:\\\0E:\\\0\0", 13));
  EXPECT_EQ(GetLogicalDriveStringsA(12, list), 13u) << "too small: the size it needs";
  struct Case {
    const char* root;
    UINT type;
  } cases[] = {{"C:\\", DRIVE_FIXED}, {"D:\\", DRIVE_CDROM}, {"e:\\", DRIVE_CDROM},
               {"E:", DRIVE_CDROM},   {"F:\\", DRIVE_NO_ROOT_DIR}};
  // A lower-case letter and a root without its backslash find the drive too.
  for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
}

TEST_F(Bench, VolumeInformationGivesTheDiscsSerialOrNotReady) {
  DWORD serial = 0;
  char name[32], file_system[32];
  ASSERT_TRUE(GetVolumeInformationA("D:\\", name, sizeof name, &serial, nullptr, nullptr, file_system,
                                    sizeof file_system));
  EXPECT_EQ(serial, 0x12345678u);
  EXPECT_STREQ(file_system, "CDFS");
  // A drive without a disc is not ready, whereas a letter without a drive is a path that does not
  // exist.
  EXPECT_FALSE(GetVolumeInformationA("E:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  EXPECT_FALSE(GetVolumeInformationA("F:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The failed queries for E and F do not count against drive D.
  EXPECT_EQ(d_.Counts().volume_query, 1u);
  d_.AddFault(Fault::ChangeSerial(RequestKind::VolumeQuery, 1, 0xCAFE));
  ASSERT_TRUE(GetVolumeInformationA("D:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(serial, 0xCAFEu);
}

TEST_F(Bench, HandlesAreTheBenchsUntilClosedAndOtherPathsPassThrough) {
  HANDLE a = CreateFileA("\\\\.\\D:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE b = CreateFileA("\\\\.\\d:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  // Two opens of the same drive get separate handles, and each is counted until it is closed.
  EXPECT_NE(a, b);
  EXPECT_EQ(bench_.OpenHandles('D'), 2u);
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_EQ(bench_.OpenHandles('D'), 1u);
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ(bench_.OpenHandles('D'), 0u);
  EXPECT_EQ(CreateFileA("\\\\.\\G:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  // An ordinary file is the system's.
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD returned = 0;
  // The bench must leave this handle to the system, which has no table of contents to give for an
  // ordinary file.
  EXPECT_FALSE(DeviceIoControl(file, IOCTL_CDROM_READ_TOC, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_TRUE(CloseHandle(file));
  std::vector<RecordedOpen> opens = bench_.Opens();
  // The two opens of D and the failed one of G, in call order. The program's own file is not among
  // them.
  ASSERT_EQ(opens.size(), 3u) << "device paths only";
  EXPECT_TRUE(opens[1].bench_drive);
  EXPECT_FALSE(opens[2].bench_drive);
}

TEST_F(Bench, MessageBoxesAreRecordedAndAnsweredWithoutShowingAndPostsAreDelivered) {
  // An invented handle is enough, because the box is not shown and the value is only recorded.
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(MessageBoxA(owner, "Unable to open device.", "Vantrel - Error", MB_ICONERROR), IDOK);
  bench_.SetMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "second", "caption", MB_OKCANCEL), IDCANCEL);
  std::vector<RecordedMessageBox> boxes = bench_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "Unable to open device.");
  EXPECT_EQ(boxes[0].caption, "Vantrel - Error");
  EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(boxes[0].thread, GetCurrentThreadId());

  // A message-only window has a queue on this thread without showing anything.
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(PostMessageA(window, WM_USER + 7, 3, 4));
  std::vector<RecordedPost> posts = bench_.Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].window, window);
  EXPECT_EQ(posts[0].message, static_cast<UINT>(WM_USER + 7));
  EXPECT_EQ(posts[0].wparam, 3u);
  EXPECT_EQ(posts[0].lparam, 4);
  MSG msg;
  // The post must still arrive as well as being recorded. The filter takes just this message from
  // the queue.
  EXPECT_TRUE(PeekMessageA(&msg, window, WM_USER + 7, WM_USER + 7, PM_REMOVE));
  DestroyWindow(window);
  bench_.ClearRecords();
  EXPECT_TRUE(bench_.MessageBoxes().empty());
}

// Here the bench is attached to the DLL and not to this program, so the import entries are
// examined directly.
TEST(BenchAttach, RewritesTheShippedDllsImportsAndPutsThemBack) {
  LoadedPlugin plugin = LoadPlugin();
  ASSERT_NE(plugin.module, nullptr);
  {
    DeviceBench bench;
    ASSERT_TRUE(bench.Attach(plugin.module));
    // What the DLL's CreateFileA and MessageBoxA entries hold now.
    for (auto [name, hook] : {std::pair<const char*, void*>{"CreateFileA", reinterpret_cast<void*>(&BenchCreateFileA)},
                              {"MessageBoxA", reinterpret_cast<void*>(&BenchMessageBoxA)}}) {
      // RedirectImport reports what an entry held before. Writing the hook that is already there
      // reads the entry without changing it, so there is nothing to put back.
      std::vector<PatchedImport> seen = RedirectImport(plugin.module, name, hook);
      ASSERT_FALSE(seen.empty()) << name;
      EXPECT_EQ(seen[0].original, hook) << name;
    }
    bench.Detach();
    std::vector<PatchedImport> seen =
        RedirectImport(plugin.module, "CreateFileA", reinterpret_cast<void*>(&BenchCreateFileA));
    ASSERT_FALSE(seen.empty());
    // After Detach the entry holds the real function again. This look has itself installed the
    // hook, so it must be undone before the DLL is unloaded.
    EXPECT_EQ(seen[0].original, reinterpret_cast<void*>(Real().CreateFileA));
    RestoreImports(seen);
  }
  // The inner scope has ended by now, so the bench is gone before the module whose imports it
  // rewrote.
  UnloadPlugin(plugin);
}

}  // namespace
