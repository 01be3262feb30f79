#include "config/about_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AboutText, TitleEndsInTheTradeMarkSignOfTheAnsiCodePage) {
  EXPECT_EQ(MakeAboutTitleLine("ZovorUruvid"), "Vantrel for ZovorUruvid\x99");
  // With no host name the sign follows the blank at once.
  EXPECT_EQ(MakeAboutTitleLine(""), std::string("Vantrel for \x99"));
  EXPECT_EQ(MakeAboutVersionLine("3.00"), "Version 3.00");
}

}  // namespace
