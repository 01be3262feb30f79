// The host tool's writer as Windows sees it: a name in four scripts and one
// outside the first 65536 characters (a surrogate pair in UTF-16) reach a
// console as those characters, through its wide function, and a pipe as UTF-8
// without a byte-order mark, with LF line ends under Wine. The writing is
// done by a program of its own: this one, started again with the text to say.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tool_output.h"

namespace {

constexpr char kSayArgument[] = "--say";
// 東京事変 Ελλάδα Кино Björk 𝄞, then a second line.
const char kNames[] = "\xE6\x9D\xB1\xE4\xBA\xAC\xE4\xBA\x8B\xE5\xA4\x89 \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
                      "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE Bj\xC3\xB6rk \xF0\x9D\x84\x9E\nnext";
const wchar_t kNamesWide[] = L"\u6771\u4EAC\u4E8B\u5909 \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u041A\u0438\u043D\u043E "
                             L"Bj\u00F6rk \xD834\xDD1E";

// Runs this program again to Say kNames, with its standard output on `output`
// (a pipe's end), or on the console this process has when output is null.
DWORD SayFromAnotherProcess(HANDLE output) {
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string command = "\"" + std::string(program) + "\" " + kSayArgument;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (output) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program, &command[0], nullptr, nullptr, output != nullptr, 0, nullptr, nullptr, &startup,
                      &process))
    return 99;
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(ToolOutput, APipeGetsUtf8WithoutAByteOrderMarkAndLfLineEnds) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  EXPECT_EQ(SayFromAnotherProcess(write_end), 0u);
  CloseHandle(write_end);
  std::string bytes;
  char chunk[256];
  DWORD got = 0;
  while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(read_end);
  EXPECT_EQ(bytes, std::string(kNames) + "\n");
}

TEST(ToolOutput, AConsoleShowsEveryCharacter) {
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  EXPECT_EQ(SayFromAnotherProcess(nullptr), 0u);
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  // The two lines as the console holds them: each row of cells read back.
  std::wstring rows[2];
  for (SHORT row = 0; row < 2; ++row) {
    std::wstring cells(info.dwSize.X, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, &cells[0], info.dwSize.X, COORD{0, row}, &read);
    cells.resize(read);
    rows[row] = cells.substr(0, cells.find_last_not_of(L' ') + 1);
  }
  CloseHandle(screen);
  FreeConsole();
  EXPECT_EQ(rows[0], kNamesWide);
  EXPECT_EQ(rows[1], L"next");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kSayArgument) == 0) {
    Say(std::string(kNames) + "\n");
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
