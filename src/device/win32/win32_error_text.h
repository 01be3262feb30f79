// Text of the calling thread's last Win32 error; call it right after the
// failed system call.
#pragma once

#include <string>

// "Win32 error: 0x15 (The device is not ready)"; only "Win32 error: 0x..."
// when the system has no message for the code.
std::string Win32ErrorText();
