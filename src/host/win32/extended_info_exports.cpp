// The extended file info exports: hosts fill their media library, playlist
// formatting and file-info panes from a track's fields, and their file-info
// dialog edits the names through Set and Write. Every call answers at once
// with what is known now, as the title does (track_titles.h): the disc is
// probed, a new disc described and looked up, and names a lookup has found
// since are taken in; nothing waits on the network, a lookup or a hung drive.
#include <windows.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/common.h"
#include "common/lock.h"
#include "common/unicode_text.h"
#include "common/win32/ansi_text.h"
#include "disc/drive_discs.h"
#include "disc/locator.h"
#include "disc/secure_read_report.h"
#include "host/extended_fields.h"
#include "metadata/accuraterip/rip_verdicts.h"
#include "host_api/host_records.h"
#include "host/win32/extended_info_exports.h"
#include "host/win32/lifecycle.h"
#include "host/win32/track_titles.h"
#include "host/win32/wide_track_name.h"
#include "metadata/win32/disc_metadata.h"

namespace {

// A longer buffer is no host's; a shorter one than 1 holds no terminator.
constexpr size_t kMaxDestLength = 65536;

// Edits set but not yet written, by the disc and track they were set for.
// Set and Write may come from any thread: g_pending is held under
// g_pending_lock, taken alone and never across a request or a file write.
struct TPendingEdit {
  TDiscDescription disc;
  unsigned track = 0;
  TUserNames edits;
};
TLock g_pending_lock;
std::vector<TPendingEdit> g_pending;

// The field's value for the named track, UTF-8; false when it has none.
bool FieldValue(const std::string& file, const char* field, std::string& value) {
  if (!field) return false;
  if (file.empty()) {
    if (!IsTypeField(field)) return false;
    value = std::string(kTypeAudio);
    return true;
  }
  if (!ClaimsFile(file)) return false;  // not a track name, whatever digits it holds
  const TTrackName name = ParseTrackName(file);
  TTrackAnswer answer;
  AnswerTrack(name, answer);
  if (answer.where != TTrackOnDisc::OnDisc) return false;
  const TDriveDisc& disc = *answer.disc;
  if (AsciiEqualNoCase(field, kSecureReadField)) {
    TSecureReadReport report;
    if (!LastRipReport(name.drive, disc.Serial, name.track, report)) return false;  // not ripped yet
    value = SecureReadSummary(report);
    return true;
  }
  // The verdicts' table is asked only for the field that shows one.
  const std::string verdict = IsRipVerdictField(field) ? RipVerdictText({name.drive, disc.Serial}, name.track) : "";
  return ExtendedFieldValue(field, disc.Toc, name.track, answer.record ? &answer.record->Names : nullptr, value,
                            verdict);
}

bool SetField(const std::string& file, const char* field, const std::string& value) {
  if (!field || !ClaimsFile(file)) return false;
  const TTrackName name = ParseTrackName(file);
  TDiscRef drive_disc;
  if (FindTrackOnDisc(name, drive_disc) != TTrackOnDisc::OnDisc) return false;
  const unsigned track = name.track;
  NamesOfDisc(name, *drive_disc);  // described and looked up, as for a title
  std::shared_ptr<TDiscMetadata> metadata = GetDiscMetadata();
  // Edited names can only be kept in the local database.
  if (!metadata || !metadata->UseLocalCDDB()) return false;
  const TDiscDescription& disc = drive_disc->Description;
  TLockHold hold(g_pending_lock);
  TPendingEdit* pending = nullptr;
  for (TPendingEdit& edit : g_pending)
    if (edit.track == track && edit.disc == disc) pending = &edit;
  TUserNames edits = pending ? pending->edits : TUserNames();
  if (!ExtendedFieldEdit(field, value, edits)) return false;
  if (pending) pending->edits = std::move(edits);
  else g_pending.push_back({disc, track, std::move(edits)});
  return true;
}

}  // namespace

void ForgetExtendedInfoEdits() {
  TLockHold hold(g_pending_lock);
  g_pending.clear();
}

extern "C" __declspec(dllexport) int __cdecl winampGetExtendedFileInfoW(const wchar_t* file, const char* field,
                                                                         wchar_t* dest, size_t dest_length) {
  if (!dest || dest_length == 0 || dest_length > kMaxDestLength) return 0;
  try {
    std::string value;
    if (!FieldValue(TrackNameOfWide(file), field, value)) return 0;
    std::u16string wide = Utf16FromUtf8(value);
    std::u16string_view cut = CutUtf16(wide, dest_length - 1);
    std::memcpy(dest, cut.data(), cut.size() * sizeof(wchar_t));
    dest[cut.size()] = L'\0';
    return 1;
  } catch (const std::exception&) {
    return 0;  // out of memory: not handled
  }
}

extern "C" __declspec(dllexport) int __cdecl winampGetExtendedFileInfo(const char* file, const char* field,
                                                                        char* dest, size_t dest_length) {
  if (!dest || dest_length == 0 || dest_length > kMaxDestLength) return 0;
  try {
    std::string value;
    if (!FieldValue(file ? file : "", field, value)) return 0;
    std::string ansi = AnsiFromUtf8(value, dest_length - 1);
    std::memcpy(dest, ansi.data(), ansi.size());
    dest[ansi.size()] = '\0';
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

extern "C" __declspec(dllexport) int __cdecl winampSetExtendedFileInfoW(const wchar_t* file, const char* field,
                                                                         const wchar_t* value) {
  try {
    return value && SetField(TrackNameOfWide(file), field, Utf8FromWide(value)) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

extern "C" __declspec(dllexport) int __cdecl winampSetExtendedFileInfo(const char* file, const char* field,
                                                                        const char* value) {
  try {
    return value && SetField(file ? file : "", field, Utf8FromAnsi(value)) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

extern "C" __declspec(dllexport) int __cdecl winampWriteExtendedFileInfo() {
  std::vector<TPendingEdit> pending;
  {
    TLockHold hold(g_pending_lock);
    pending.swap(g_pending);
  }
  bool stored = true;
  try {
    std::shared_ptr<TDiscMetadata> metadata = GetDiscMetadata();
    for (const TPendingEdit& edit : pending)
      stored = metadata && metadata->ReplaceNamesFromUser(edit.disc, edit.track, edit.edits) && stored;
  } catch (const std::exception&) {
    stored = false;
  }
  return stored ? 1 : 0;
}

// The exports have the signatures the host looks them up with.
static_assert(std::is_same_v<decltype(&winampGetExtendedFileInfoW), TGetExtendedFileInfoW>);
static_assert(std::is_same_v<decltype(&winampGetExtendedFileInfo), TGetExtendedFileInfo>);
static_assert(std::is_same_v<decltype(&winampSetExtendedFileInfoW), TSetExtendedFileInfoW>);
static_assert(std::is_same_v<decltype(&winampSetExtendedFileInfo), TSetExtendedFileInfo>);
static_assert(std::is_same_v<decltype(&winampWriteExtendedFileInfo), TWriteExtendedFileInfo>);
