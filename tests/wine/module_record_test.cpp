// The shipped DLL, loaded as a host loads it.
#include <gtest/gtest.h>

#include <cstring>

#include "common/version.h"
#include "win32/plugin_loader.h"

namespace {

// Checks the record the DLL hands its host: the fixed fields, that asking again changes nothing,
// which names it claims, and what its callbacks answer before Init. Each test loads the DLL afresh
// and unloads it afterwards, so nothing carries over, and a failed load skips the test body.
class ModuleRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = LoadPlugin();
    ASSERT_NE(plugin_.record, nullptr) << "in_Vantrel.dll did not load";
  }
  void TearDown() override { UnloadPlugin(plugin_); }
  LoadedPlugin plugin_;
};

TEST_F(ModuleRecord, FieldsAsTheHostExpectsThem) {
  In_Module* m = plugin_.record;
  EXPECT_EQ(m->version, 0x100);
  EXPECT_STREQ(m->description, "Vantrel " VANTREL_VERSION " (x86)");
  EXPECT_EQ(m->hMainWindow, nullptr);
  EXPECT_EQ(m->hDllInstance, nullptr);
  EXPECT_EQ(m->is_seekable, -1);
  EXPECT_EQ(m->UsesOutputPlug, -1);
  const char* types = m->FileExtensions;
  EXPECT_STREQ(types, "CDA");
  // Two strings lie back to back: "CDA" takes offsets 0 to 3 with its NUL, so the description
  // starts at 4.
  const char* description = types + std::strlen(types) + 1;
  EXPECT_STREQ(description, "Compact Disc Digital Audio (*.CDA)");
  const char* end = description + std::strlen(description);
  EXPECT_EQ(end[1], '\0') << "the list must end in two NULs";
  // The host's own fields are left for the host.
  EXPECT_EQ(m->SAVSAInit, nullptr);
  EXPECT_EQ(m->dsp_dosamples, nullptr);
  EXPECT_EQ(m->SetInfo, nullptr);
  EXPECT_EQ(m->outMod, nullptr);
}

TEST_F(ModuleRecord, SecondCallReturnsTheSameRecord) {
  // A copy by value, since comparing through the pointer would set the record against itself.
  In_Module before = *plugin_.record;
  using GetModule = In_Module*(HOST_CALL*)();
  auto get = reinterpret_cast<GetModule>(
      reinterpret_cast<void*>(GetProcAddress(plugin_.module, "winampGetInModule2")));
  ASSERT_NE(get, nullptr);
  In_Module* again = get();
  EXPECT_EQ(again, plugin_.record);
  EXPECT_EQ(std::memcmp(&before, again, sizeof before), 0);
  for (auto fn : {reinterpret_cast<void*>(again->Config), reinterpret_cast<void*>(again->Play),
                  reinterpret_cast<void*>(again->EQSet), reinterpret_cast<void*>(again->SetPan)})
    EXPECT_NE(fn, nullptr);
}

TEST_F(ModuleRecord, IsOurFileAnswersTheLocatorTable) {
  // The extension counts only at the end of the name: "C:\a.cda\b" gets 0, while a share path
  // without a drive letter still gets -1.
  struct Case {
    const char* name;
    int answer;
  } cases[] = {
      {"D:\\Track05.cda", -1}, {"d:\\TRACK12.CDA", -1}, {"cda://e,7", -1},
      {"CD://E,7", -1},        {"xcd://e,7", -1},       {"cd://e", -1},
      {"track5", 0},           {"\\\\server\\share\\Track01.cda", -1},
      {"D:\\music\\song.wav", 0}, {"C:\\a.cda\\b", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(plugin_.record->IsOurFile(c.name), c.answer) << c.name;
}

TEST_F(ModuleRecord, UnbuiltCallbacksFailSafely) {
  In_Module* m = plugin_.record;
  char title[2048] = "x";
  // Starts nonzero, so the 0 below shows that the callback wrote it.
  int length = 123;
  m->GetFileInfo("D:\\Track01.cda", title, &length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(m->Play("D:\\Track01.cda"), -2);
  char bands[10] = {};
  // Nothing to compare: returning without a crash is the check.
  m->EQSet(1, bands, 5);
}

}  // namespace
