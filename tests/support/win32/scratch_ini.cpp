/*
 * Keeps one settings file in a directory of its own and reads it back as plain text with a small
 * parser. Each query reads the whole file again, so it sees what other code has written since the
 * last one. Nothing is cached in the object but the two paths, which are fixed at construction.
 */
#include "win32/scratch_ini.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <sstream>

namespace {

// Keeps the directories of one process apart when two objects are made within the same tick.
std::atomic<unsigned> g_serial{0};

// The file is read in binary mode, so std::getline leaves the '\r' of a CR LF line end in place.
std::string TrimLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

// Calls visit(key, value) for every key line of the section.
template <typename Visit>
void ForEachKey(const std::string& text, const std::string& section, Visit visit) {
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    line = TrimLineEnd(line);
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". Blanks around either part
    // are kept.
    size_t equals = line.find('=');
    if (inside && equals != std::string::npos) visit(line.substr(0, equals), line.substr(equals + 1));
  }
}

}  // namespace

ScratchIni::ScratchIni() {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  directory_ = std::string(temp) + "vantrel-ini-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(GetTickCount()) + "-" + std::to_string(++g_serial);
  CreateDirectoryA(directory_.c_str(), nullptr);
  path_ = directory_ + "\\settings.ini";
}

ScratchIni::~ScratchIni() {
  // The file goes first, since RemoveDirectoryA removes only an empty directory.
  Remove();
  RemoveDirectoryA(directory_.c_str());
}

bool ScratchIni::Exists() const { return GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

void ScratchIni::Remove() const { DeleteFileA(path_.c_str()); }

void ScratchIni::Write(const std::string& text) const {
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (!file) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A file that cannot be opened reads as an empty text, just like an empty file.
std::string ScratchIni::Read() const {
  std::string text;
  std::FILE* file = std::fopen(path_.c_str(), "rb");
  if (!file) return text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  std::fclose(file);
  return text;
}

std::vector<std::string> ScratchIni::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  ForEachKey(Read(), section, [&](const std::string& key, const std::string&) { keys.push_back(key); });
  return keys;
}

// The first of several equal keys wins, and value stays untouched when none matches. Names are
// compared case-sensitively.
bool ScratchIni::Value(const std::string& section, const std::string& key, std::string& value) const {
  bool found = false;
  ForEachKey(Read(), section, [&](const std::string& k, const std::string& v) {
    if (!found && k == key) {
      value = v;
      found = true;
    }
  });
  return found;
}
