#include "win32/plugin_loader.h"

LoadedPlugin LoadPlugin(const char* path) {
  LoadedPlugin plugin;
  plugin.module = LoadLibraryA(path);
  if (!plugin.module) return plugin;
  using GetModule = In_Module*(HOST_CALL*)();
  auto get = reinterpret_cast<GetModule>(
      reinterpret_cast<void*>(GetProcAddress(plugin.module, "winampGetInModule2")));
  if (get) plugin.record = get();
  return plugin;
}

void UnloadPlugin(LoadedPlugin& plugin) {
  if (plugin.module) FreeLibrary(plugin.module);
  plugin = LoadedPlugin{};
}
