/*
 * Joins fixed wording with the caller's host name or version text, which goes in unchanged.
 */
#include "config/about_text.h"

namespace {
constexpr char kTradeMarkSign = '\x99';
}

std::string MakeAboutTitleLine(const std::string& host_name) {
  return "Vantrel for " + host_name + kTradeMarkSign;
}

std::string MakeAboutVersionLine(const std::string& version) { return "Version " + version; }
