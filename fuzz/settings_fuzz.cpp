// Any text a hand-edited settings file can hold: loading never fails, and
// whatever was loaded is saved so that it loads back to the same values, and
// every drive keeps options that reach it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "config/read_options.h"
#include "config/settings_values.h"

namespace {

// What the profile function hands back for a stored text: a C string of at
// most 254 characters without surrounding blanks.
std::string AsTheSystemReadsIt(std::string text) {
  text = text.substr(0, text.find('\0'));
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  return text.substr(0, 254);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each read takes the next line of the input as the key's value; an input
  // that runs out leaves the remaining keys missing.
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  ProfileReader from_input = [&](const std::string&, const char* default_text) {
    if (at >= input.size()) return std::string(default_text);
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string value = AsTheSystemReadsIt(input.substr(at, end - at));
    at = end + 1;
    return value;
  };
  uint8_t aspi_devices = size ? data[0] % 4 : 0;
  TConfigurationValues loaded;
  AddSystemDrive(loaded, "D:\\", aspi_devices);
  AddSystemDrive(loaded, "e:\\", aspi_devices);
  LoadValues(loaded, aspi_devices, from_input);
  for (unsigned i = 0; i < loaded.DriveCount; ++i) {
    const TDrive& drive = loaded.Drives[i];
    if (aspi_devices && drive.DeviceNumber >= aspi_devices) __builtin_trap();
    // Every drive stays reachable: an interface and a read command the dialog offers.
    if (drive.Interface >= InterfaceNames.size() || drive.CommandStyle >= CommandStyleNames.size())
      __builtin_trap();
  }

  std::map<std::string, std::string> file;
  SaveValues(loaded, loaded, [&](const std::string& key, const char* value) {
    if (value)
      file[key] = value;
    else
      file.erase(key);
  });
  TConfigurationValues again;
  AddSystemDrive(again, "D:\\", aspi_devices);
  AddSystemDrive(again, "E:\\", aspi_devices);
  LoadValues(again, aspi_devices, [&](const std::string& key, const char* default_text) {
    auto found = file.find(key);
    return found == file.end() ? std::string(default_text) : AsTheSystemReadsIt(found->second);
  });
  if (ValuesDiffer(loaded, again)) __builtin_trap();
  return 0;
}
