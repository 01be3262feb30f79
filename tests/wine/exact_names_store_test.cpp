// The file of exact names as the plug-in keeps it, in an application-data
// folder of this program's own: however many names come, it is never written
// past its bound, so that it always stays far below what it can read.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "metadata/win32/exact_names_store.h"
#include "metadata/win32/whole_file.h"

namespace {

std::string FileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ExactNamesStore, NeverWritesTheFilePastItsBound) {
  const std::wstring path = ExactNamesFilePath();
  ASSERT_TRUE(WriteExactRecord("kept", {{"Artist", "A"}}));
  // Comments up to just below the bound, as thousands of discs' names would fill it.
  std::string full = FileText(path);
  full += "; " + std::string(kMaxExactNamesFileBytes - full.size() - 16, 'x') + "\r\n";
  { std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << full; }

  EXPECT_FALSE(WriteExactRecord("new", {{"Artist", std::string(1000, 'y')}}));
  EXPECT_EQ(FileText(path), full) << "the file stays as it was";
  EXPECT_TRUE(ReadExactRecord("new").empty());
  EXPECT_EQ(ReadExactRecord("kept").size(), 1u);
  // What makes the file smaller is still written.
  EXPECT_TRUE(WriteExactRecord("kept", {}));
  EXPECT_TRUE(ReadExactRecord("kept").empty());
  DeleteFileW(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring app_data = std::wstring(temp) + L"vantrel-exact-names-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(app_data.c_str(), nullptr);
  SetEnvironmentVariableW(L"APPDATA", app_data.c_str());
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  RemoveDirectoryW(PluginDataFolder().c_str());
  RemoveDirectoryW(app_data.c_str());
  return result;
}
