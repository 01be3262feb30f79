// The two run-time lines of the About box.
#pragma once

#include <string>

// "Vantrel for " + host name + the trade mark sign (0x99 in Windows-1252, the
// code page in which the ANSI window functions show it).
std::string MakeAboutTitleLine(const std::string& host_name);
// "Version " + version text.
std::string MakeAboutVersionLine(const std::string& version);
