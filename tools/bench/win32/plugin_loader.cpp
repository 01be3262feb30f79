#include "win32/plugin_loader.h"

LoadedPlugin LoadPlugin() {
  LoadedPlugin plugin;
  plugin.module = LoadLibraryA("in_Vantrel.dll");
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
