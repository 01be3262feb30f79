// The two run-time lines of the About box.
#pragma once

#include <string>

// "Vantrel for " + host name + the trade mark sign (0x99 in Windows-1252, the
// code page in which the ANSI window functions show it).
std::string MakeAboutTitleLine(const std::string& host_name);
// "Version " + version text.
std::string MakeAboutVersionLine(const std::string& version);
// The two contact lines: "Web: " + the project's page and "Mail: " + its
// address; for one it lacks, a line saying so.
std::string MakeAboutWebLine(const std::string& project_url);
std::string MakeAboutMailLine(const std::string& project_mail);
