/*
 * Makes and checks the names of cover files, and turns a disc's cover record into stored values
 * and back. Names are built only from ids and sections that pass the checks here, and names read
 * back go through the same checks. CoverRecordOf therefore yields only fields that are empty or
 * well formed, whatever the stored text holds.
 */
#include "metadata/cover_art/cover_record.h"

namespace {

constexpr std::string_view kUserPrefix = "disc-";

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsDiscSection(std::string_view text) {
  // The loop below would accept an empty text, so it is refused here.
  if (text.empty() || text.size() > 8) return false;
  for (char c : text)
    if (!IsUpperHex(c)) return false;
  return true;
}

std::string WithExtension(std::string_view stem, TCoverType type) {
  if (type == TCoverType::None) return std::string();
  return std::string(stem) + "." + CoverExtension(type);
}

}  // namespace

bool IsReleaseId(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The dashes follow the groups of 8-4-4-4-12: 8, then 8+1+4 = 13, 18 and 23; 32 digits and 4
    // dashes make 36.
    const bool dash_here = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_here ? text[i] != '-' : !IsLowerHex(text[i])) return false;
  }
  return true;
}

std::string ReleaseCoverFileName(std::string_view release_id, TCoverType type) {
  return IsReleaseId(release_id) ? WithExtension(release_id, type) : std::string();
}

std::string UserCoverFileName(std::string_view disc_section, TCoverType type) {
  return IsDiscSection(disc_section) ? WithExtension(std::string(kUserPrefix) + std::string(disc_section), type)
                                     : std::string();
}

// "disc-1A2B.png" splits into the stem "disc-1A2B" and "png"; without the prefix, "1A2B" is a
// valid section, so the answer is Png. Extensions are compared exactly: "JPG" and "jpeg" give
// None.
TCoverType CoverTypeOfFileName(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return TCoverType::None;
  std::string_view stem = file_name.substr(0, dot);
  std::string_view extension = file_name.substr(dot + 1);
  TCoverType type = extension == "jpg" ? TCoverType::Jpeg : extension == "png" ? TCoverType::Png : TCoverType::None;
  // Neither form of stem admits a slash, a backslash, a colon or a dot. The second substr runs
  // only after the prefix matched, so its start is within the stem.
  const bool ours = IsReleaseId(stem) ||
                    (stem.substr(0, kUserPrefix.size()) == kUserPrefix && IsDiscSection(stem.substr(kUserPrefix.size())));
  return ours ? type : TCoverType::None;
}

std::string CoverSectionName(std::string_view disc_section) { return "Cover " + std::string(disc_section); }

TCoverRecord CoverRecordOf(const TExactValues& values) {
  TCoverRecord record;
  const std::string& release = ExactValue(values, "Release");
  const std::string& file = ExactValue(values, "File");
  // Release and File are checked apart: a bad one is left empty and the other still counts.
  if (IsReleaseId(release)) record.Release = release;
  if (CoverTypeOfFileName(file) != TCoverType::None) record.File = file;
  record.ByUser = ExactValue(values, "ByUser") == "1";
  return record;
}

TExactValues CoverRecordValues(const TCoverRecord& record) {
  TExactValues values;
  // Fields at their defaults are left out, and CoverRecordOf reads a missing one back as that
  // default.
  if (!record.Release.empty()) values.emplace_back("Release", record.Release);
  if (!record.File.empty()) values.emplace_back("File", record.File);
  if (record.ByUser) values.emplace_back("ByUser", "1");
  return values;
}
