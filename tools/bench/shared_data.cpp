/*
 * Locates the test data directory, from the environment or else the built-in path, and accepts it
 * only when a known table in it opens. ReadSharedFile repeats that check on each call and reads in
 * binary mode.
 */
#include "shared_data.h"

#include <cstdio>
#include <cstdlib>

std::string SharedDataDir() {
  const char* from_env = std::getenv("VANTREL_SHARED_DATA");
  // A variable set to nothing counts as unset.
  std::string dir = from_env && *from_env ? from_env : SHARED_DATA_DIR;
  std::FILE* probe = std::fopen((dir + "/asc-ascq.tsv").c_str(), "rb");
  if (!probe) return "";
  std::fclose(probe);
  return dir;
}

bool ReadSharedFile(const std::string& relative_path, std::string& content) {
  std::string dir = SharedDataDir();
  if (dir.empty()) return false;
  std::FILE* file = std::fopen((dir + "/" + relative_path).c_str(), "rb");
  if (!file) return false;
  content.clear();
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
  std::fclose(file);
  return true;
}
