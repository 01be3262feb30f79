// A settings file of a test's own in a fresh temporary directory, read and
// written as raw text beside the profile functions the plug-in uses.
#pragma once

#include <string>
#include <vector>

class ScratchIni {
 public:
  ScratchIni();   // a new, empty directory; no file yet
  ~ScratchIni();  // removes the file and the directory
  ScratchIni(const ScratchIni&) = delete;
  ScratchIni& operator=(const ScratchIni&) = delete;

  const std::string& Path() const { return path_; }
  bool Exists() const;
  void Remove() const;
  void Write(const std::string& text) const;
  std::string Read() const;
  // The keys of one section, in file order.
  std::vector<std::string> Keys(const std::string& section) const;
  // The raw value text of a key in a section; false when it is not there.
  bool Value(const std::string& section, const std::string& key, std::string& value) const;

 private:
  std::string directory_;
  std::string path_;
};
