// vantrel-host: a small command-line player that loads in_Vantrel.dll the way a
// host player does and shows what the plug-in answers.
#include <cstdio>
#include <cstring>

#include "win32/plugin_loader.h"

namespace {

void PrintRecord(const In_Module& m) {
  std::printf("module record at %p\n", static_cast<const void*>(&m));
  std::printf("  version        0x%x\n", m.version);
  std::printf("  description    %s\n", m.description);
  const char* ext = m.FileExtensions;
  std::printf("  file types     %s / %s\n", ext, ext + std::strlen(ext) + 1);
  std::printf("  seekable       %d\n", m.is_seekable);
  std::printf("  output plug-in %d\n", m.UsesOutputPlug);
}

void PrintClaims(const In_Module& m) {
  const char* names[] = {"D:\\Track05.cda", "cda://e,7", "CD://E,7", "E:\\Disc2\\Track05.cda",
                         "D:\\music\\song.mp3", "track5"};
  std::printf("IsOurFile answers:\n");
  for (const char* name : names) std::printf("  %-24s %d\n", name, m.IsOurFile(name));
}

}  // namespace

int main() {
  LoadedPlugin plugin = LoadPlugin();
  if (!plugin.record) {
    std::fprintf(stderr, "vantrel-host: cannot load in_Vantrel.dll (error %lu)\n", GetLastError());
    return 1;
  }
  PrintRecord(*plugin.record);
  PrintClaims(*plugin.record);
  UnloadPlugin(plugin);
  return 0;
}
