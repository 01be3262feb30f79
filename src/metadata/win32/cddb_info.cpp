#include "metadata/win32/cddb_info.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace {

std::string WithUnderscores(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

}  // namespace

TCDDBInfo::TCDDBInfo(const std::string& client_name, const std::string& client_version)
    : ClientName(WithUnderscores(client_name)), ClientVersion(WithUnderscores(client_version)) {
  Clear();
}

TCDDBInfo::~TCDDBInfo() { Clear(); }

void TCDDBInfo::SetUseCDDB(bool value) {
  if (value == UseCDDB) return;
  UseCDDB = value;
  if (!IsEnabled()) Clear();
}

void TCDDBInfo::SetUseLocalCDDB(bool value) {
  if (value == UseLocalCDDB) return;
  UseLocalCDDB = value;
  Gate->SetStoreLocally(value);
  if (!IsEnabled()) Clear();
}

bool TCDDBInfo::IsEnabled() const { return UseCDDB || UseLocalCDDB; }

void TCDDBInfo::Clear() {
  Valid = false;
  // Cancelling first means the thread can deliver nothing from here on; its
  // handle can then be released while it winds down on its own.
  Gate->Cancel();
  if (ThreadHandle) CloseHandle(ThreadHandle);
  ThreadHandle = nullptr;
  DiscID = 0;
  DiscSerial = 0;
  TrackCount = 0;
  DiscLength = 0;
  Album.clear();
  Artist.clear();
  for (unsigned i = 0; i <= kMaxDiscEntries; ++i) {
    TrackOffsets[i] = -1;
    TrackTitles[i].clear();
  }
}

bool TCDDBInfo::AdoptLookupResult() {
  TDiscNames names;
  bool has_names = false;
  if (!Gate->TakeFinished(names, has_names)) return false;
  if (ThreadHandle) CloseHandle(ThreadHandle);
  ThreadHandle = nullptr;
  if (!has_names) return false;
  TakeNames(names);
  return true;
}

void TCDDBInfo::TakeNames(TDiscNames& names) {
  Artist = std::move(names.Artist);
  Album = std::move(names.Album);
  for (unsigned i = 0; i <= kMaxDiscEntries; ++i) TrackTitles[i] = std::move(names.TrackTitles[i]);
  Valid = names.Valid;
}
