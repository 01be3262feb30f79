#include "config/about_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AboutText, TitleEndsInTheTradeMarkSignOfTheAnsiCodePage) {
  EXPECT_EQ(MakeAboutTitleLine("ZovorUruvid"), "Vantrel for ZovorUruvid\x99");
  // With no host name the sign follows the blank at once.
  EXPECT_EQ(MakeAboutTitleLine(""), std::string("Vantrel for \x99"));
  EXPECT_EQ(MakeAboutVersionLine("3.00"), "Version 3.00");
  // The contact lines never show an address the project does not have.
  EXPECT_EQ(MakeAboutWebLine("https://vantrel.test/"), "Web: https://vantrel.test/");
  EXPECT_EQ(MakeAboutWebLine(""), "No project page yet");
  EXPECT_EQ(MakeAboutMailLine("team@vantrel.test"), "Mail: team@vantrel.test");
  EXPECT_EQ(MakeAboutMailLine(""), "No mail address yet");
}

}  // namespace
