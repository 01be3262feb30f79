// What the demo needs around the plug-in: titles for the demo disc from a CDDB
// server on loopback that knows that disc, and a settings file pointing the
// plug-in at the server; without the server, the disc's own CD-Text. The server
// is the CDDB test server's script with the demo disc's record, which the build
// puts into demo-server\ beside the tool; Python runs it under Wine, and it ends
// with the tool, however the tool ends. The plug-in keeps its settings beside
// the host program, so the demo runs from a scratch copy of the tool and leaves
// the tool's own settings file alone.
#pragma once

#include <memory>
#include <string>

#include "disc_model.h"
#include "run_setting.h"
#include "win32/accuraterip_test_server.h"
#include "win32/cddb_test_server.h"

// In the original program: runs the scratch copy with the same arguments and
// returns false with its exit code. In the copy: returns true, in the caller's
// working directory, so that file names on the command line mean what they meant.
bool RunDemoFromScratchCopy(int& exit_code);
// The directory of the program the user started (not of its scratch copy), in UTF-8.
std::string StartedProgramDirectory();

class DemoCddbServer : public StandInServer {
 public:
  DemoCddbServer();
};

class DemoTitles {
 public:
  // Starts the server and writes settings that ask cdplayer.ini and the
  // server; false when the server cannot run here (not under Wine, or the
  // tool was copied without its demo-server folder), and then the settings
  // ask the disc's CD-Text alone.
  bool Start(bool with_server = true);
  // Which source named the disc, for the demo to say; call after the listing.
  std::string NamedBy() const;

 private:
  bool server_running_ = false;
  DemoCddbServer server_;
};

// The demo's AccurateRip database: the AccurateRip stand-in from demo-server\ with
// the demo disc's own record (its tracks as a drive without a read offset reads
// them, agreed by 7 rips), so that --verify on the demo disc has an answer
// without the network.
class DemoAccurateRip {
 public:
  DemoAccurateRip();
  // Starts the stand-in with disc's record and points AccurateRipAddress at it for
  // this run; the demo's settings are its scratch copy's, never the user's. False
  // when it cannot run here, and then the setting stays as it was.
  bool Start(const DiscModel& disc);

 private:
  AccurateRipTestServer server_;
  std::unique_ptr<RunSetting> address_;
};
