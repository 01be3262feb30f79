// The ways of reaching a drive, as the drive's Interface setting names them.
// Settings, the read-options dialog, the play setup and the probe share these
// numbers; they live here because the drive tables are chosen by them.
#pragma once

#include <cstdint>

constexpr uint8_t kInterfaceAspi = 0;
constexpr uint8_t kInterfaceSpti = 1;
constexpr uint8_t kInterfaceCdrom = 2;  // the CD-ROM class driver's requests, named "Win32" to the user
