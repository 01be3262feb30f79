// The system's own message for a Win32 error, as the device error messages use it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "device/win32/win32_error_text.h"

namespace {

std::string TextFor(DWORD error) {
  SetLastError(error);
  return Win32ErrorText();
}

TEST(Win32ErrorText, NotReadyCarriesTheSystemMessage) {
  std::string text = TextFor(ERROR_NOT_READY);
  const std::string prefix = "Win32 error: 0x15 (";
  ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
  ASSERT_GT(text.size(), prefix.size() + 1) << text;
  EXPECT_EQ(text.back(), ')');
  // The message loses its period and line ends, and keeps its words.
  char before_close = text[text.size() - 2];
  EXPECT_NE(before_close, '.') << text;
  EXPECT_NE(before_close, ' ') << text;
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ready"), std::string::npos) << text;
}

TEST(Win32ErrorText, MessagesEndingInAPeriodLoseIt) {
  // Wine's messages for these codes end in ".\r\n" or similar.
  for (DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER}) {
    char raw[512] = {};
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                             raw, sizeof raw, nullptr),
              0u);
    std::string message = raw;
    while (!message.empty() && std::string("\r\n .").find(message.back()) != std::string::npos)
      message.pop_back();
    char expected[640];
    wsprintfA(expected, "Win32 error: 0x%x (%s)", static_cast<unsigned>(error), message.c_str());
    EXPECT_EQ(TextFor(error), expected) << "raw: " << raw;
  }
}

TEST(Win32ErrorText, UnknownCodeGivesOnlyTheNumber) {
  EXPECT_EQ(TextFor(0x2DEADBEF), "Win32 error: 0x2deadbef");
  EXPECT_EQ(TextFor(0xE0001234), "Win32 error: 0xe0001234");
}

}  // namespace
