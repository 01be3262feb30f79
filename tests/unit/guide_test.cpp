// The user's guide and the README against the code they describe: the settings
// file's keys with their defaults, and what goes over the network.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "config/settings_values.h"
#include "host/settings_location.h"
#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/musicbrainz/musicbrainz_request.h"

namespace {

// The guide as the release archive has it: the template with project()'s values.
std::string Guide() {
  std::ifstream file(std::string(SOURCE_DIR) + "/docs/guide.txt.in");
  std::stringstream text;
  text << file.rdbuf();
  std::string guide = text.str();
  for (auto [placeholder, value] : {std::pair<std::string, std::string>{"@PROJECT_VERSION@", kVersionText},
                                    {"@PROJECT_CONTACT_LINE@", kProjectContactLine}})
    for (size_t at; (at = guide.find(placeholder)) != std::string::npos;)
      guide.replace(at, placeholder.size(), value);
  return guide;
}

std::vector<std::string> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t start = line.find_first_not_of(' ');
    lines.push_back(start == std::string::npos ? "" : line.substr(start));
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines)
    if (line == wanted) return true;
  return false;
}

TEST(Guide, ListsEveryKeyOfTheSettingsFileWithItsDefault) {
  const std::string guide = Guide();
  ASSERT_FALSE(guide.empty());
  const std::vector<std::string> lines = TrimmedLines(guide);
  // What a first save writes on a machine with drive D: and no ASPI device,
  // after loading a file without the section.
  TConfigurationValues values;
  AddSystemDrive(values, "D:\\", 0);
  LoadValues(values, 0, [](const std::string&, const char* default_text) { return std::string(default_text); });
  std::vector<std::string> written;
  SaveValues(TConfigurationValues{}, values, [&written](const std::string& key, const char* value) {
    if (value) written.push_back(key + "=" + value);
  });
  ASSERT_FALSE(written.empty());
  for (const std::string& line : written) EXPECT_TRUE(HasLine(lines, line)) << line;
  EXPECT_NE(guide.find(kSettingsFileName), std::string::npos);
  EXPECT_NE(guide.find(std::string("[") + kSettingsSection + "]"), std::string::npos);
}

// The README's tables of the same keys: each global key with its default, each drive key
// (named there without the drive's root) with a row of its own.
TEST(Readme, ListsEveryKeyOfTheSettingsFileWithItsDefault) {
  std::ifstream file(std::string(SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  ASSERT_FALSE(readme.empty());
  TConfigurationValues values;
  AddSystemDrive(values, "D:\\", 0);
  LoadValues(values, 0, [](const std::string&, const char* default_text) { return std::string(default_text); });
  unsigned keys = 0;
  SaveValues(TConfigurationValues{}, values, [&](const std::string& key, const char* value) {
    if (!value) return;
    ++keys;
    const std::string drive_suffix = "D:\\";
    if (key.size() > drive_suffix.size() && key.compare(key.size() - drive_suffix.size(), drive_suffix.size(), drive_suffix) == 0) {
      const std::string row = "| `" + key.substr(0, key.size() - drive_suffix.size()) + "` |";
      EXPECT_NE(readme.find(row), std::string::npos) << row;
    } else {
      const std::string row = "| `" + key + "` | " + (*value ? "`" + std::string(value) + "`" : "(empty)") + " |";
      EXPECT_NE(readme.find(row), std::string::npos) << row;
    }
  });
  EXPECT_GT(keys, 0u);
  EXPECT_NE(readme.find(std::string("`[") + kSettingsSection + "]`"), std::string::npos);
}

TEST(Guide, ShowsWhatTheNetworkSourcesSend) {
  const std::string guide = Guide();
  const std::vector<std::string> lines = TrimmedLines(guide);
  // The User-Agent with the address it carries, and without one when the project has none.
  if (*kProjectAddress) {
    EXPECT_TRUE(HasLine(lines, "User-Agent: " + MusicBrainzUserAgent(kVersionText, kProjectAddress, "")));
  } else {
    EXPECT_TRUE(HasLine(lines, "User-Agent: Vantrel/" + std::string(kVersionText) + " ( <your e-mail address> )"));
    EXPECT_TRUE(HasLine(lines, "User-Agent: " + MusicBrainzUserAgent(kVersionText, "", "")));
    EXPECT_NE(guide.find("no project page or mail address of its own yet"), std::string::npos);
  }
  EXPECT_EQ(guide.find("example.org"), std::string::npos) << "a placeholder address";
  // Every request line the guide shows is one a source sends: none with an empty
  // or unfilled address in its brackets.
  const std::string project_agent = "User-Agent: " + MusicBrainzUserAgent(kVersionText, kProjectAddress, "");
  const std::string user_agent = "User-Agent: Vantrel/" + std::string(kVersionText) + " ( <your e-mail address> )";
  for (const std::string& line : lines)
    if (line.rfind("User-Agent: ", 0) == 0)
      EXPECT_TRUE(line == project_agent || (!*kProjectAddress && line == user_agent)) << line;
  EXPECT_TRUE(HasLine(lines, NativeHelloLine("<user>", "<computer>", "Vantrel_plugin_for_ZovorUruvid", kVersionText)));
  EXPECT_TRUE(HasLine(lines, std::string(kNativeLevelCommand)));
  for (uint8_t protocol : {0, 1}) {
    const std::string port = std::to_string(DefaultServerPort(protocol));
    EXPECT_NE(guide.find("port " + port), std::string::npos) << port;
  }
}

}  // namespace
