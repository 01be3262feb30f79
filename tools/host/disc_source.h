// Where the discs come from: the machine's own CD drives, or a virtual drive D:
// holding a disc image or the generated demo disc, put behind the plug-in's
// device calls by the device bench.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "disc_model.h"
#include "virtual_drive.h"
#include "win32/device_bench.h"

// The demo disc's layout: a few short tracks of generated, audible test audio;
// with hidden_track, ten seconds of it in the pregap before track 1.
DiscModel DemoDisc(bool hidden_track);

class DiscSource {
 public:
  void UseDemoDisc(bool hidden_track = false) { UseDisc(DemoDisc(hidden_track)); }
  void UseDisc(DiscModel disc);
  // The virtual drive returns its audio moved by frames, as a drive with
  // that read offset does.
  void SetDriveOffset(int frames) { drive_.SetReadOffset(frames); }
  // A CUE sheet with its BIN file. error and warning name the file at fault;
  // warning is what is wrong but still served (empty when nothing is).
  bool UseImage(const std::string& cue_path, std::string& error, std::string& warning);
  // Puts the virtual drive (if any) behind the plug-in's device calls and the
  // tool's own; call before the plug-in first looks at the drives.
  bool Attach(HMODULE plugin, std::string& error);
  // Gives the plug-in's device calls back to the system; call before unloading it.
  void Detach();

  bool IsVirtual() const { return has_disc_; }
  // What the virtual drive gets wrong reading its disc (tools/bench/read_flaws.h).
  void SetReadFlaws(ReadFlaws flaws) { drive_.SetReadFlaws(std::move(flaws)); }
  // Drive letters to look at: the virtual drive, or the machine's CD drives.
  std::vector<char> Drives() const;

 private:
  bool has_disc_ = false;
  VirtualDrive drive_;  // declared before the bench, which must not outlive it
  std::unique_ptr<DeviceBench> bench_;
};

constexpr char kVirtualDriveLetter = 'D';
