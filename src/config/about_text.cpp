/*
 * Joins fixed labels and run-time values into the About box's lines, without a length limit.
 */
#include "config/about_text.h"

namespace {
// Alone this byte is malformed UTF-8, so the title must not pass through a UTF-8 conversion.
constexpr char kTradeMarkSign = '\x99';
}

std::string MakeAboutTitleLine(const std::string& host_name) {
  return "Vantrel for " + host_name + kTradeMarkSign;
}

std::string MakeAboutVersionLine(const std::string& version) { return "Version " + version; }

std::string MakeAboutWebLine(const std::string& project_url) {
  return project_url.empty() ? "No project page yet" : "Web: " + project_url;
}

std::string MakeAboutMailLine(const std::string& project_mail) {
  return project_mail.empty() ? "No mail address yet" : "Mail: " + project_mail;
}
