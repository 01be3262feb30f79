// A plug-in setting changed for one run of the tool: written into the
// settings file beside the tool before the plug-in loads, and put back as it
// was (or removed, if it was missing) when the run ends.
#pragma once

#include <string>

// "+667", "0", "-472": a read offset as drive lists write it.
std::string SignedOffset(int offset);
// A plug-in setting as the file beside the tool holds it, or default_text.
std::string ToolSetting(const char* key, const char* default_text);

class RunSetting {
 public:
  RunSetting(std::string key, const std::string& value);
  ~RunSetting();
  RunSetting(const RunSetting&) = delete;
  RunSetting& operator=(const RunSetting&) = delete;

 private:
  std::string file_;
  std::string key_;
  bool had_value_ = false;
  std::string old_value_;
};
