/*
 * Keeps cover files and each disc's cover record in step. A record names a file and says whether
 * the user chose it; readers go from the record to the file, and writers put the file in place
 * before the record that names it. record_lock covers each read, change and write of a record, so
 * a fetched cover cannot overwrite a choice the user makes meanwhile. Release files are shared
 * between discs and are not deleted here; only a disc's own user covers are.
 */
#include "metadata/cover_art/win32/cover_store.h"

#include <windows.h>

#include "common/lock.h"
#include "common/win32/ansi_text.h"
#include "metadata/win32/exact_names_store.h"
#include "metadata/win32/whole_file.h"

namespace {

// Record changes read, change and write the disc's record as one step.
TLock record_lock;

std::wstring CoverPath(const std::string& file_name) {
  std::wstring folder = PluginDataFolder();
  // An empty path means there is no folder or no name; a record without a file ends here too.
  if (folder.empty() || file_name.empty()) return std::wstring();
  return folder + L"\\" + WideFromUtf8(file_name);
}

bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The caller holds record_lock here and in WriteRecordLocked, so that a read and the write that
// follows form one step.
TCoverRecord ReadRecordLocked(const std::string& disc_section) {
  return CoverRecordOf(ReadExactRecord(CoverSectionName(disc_section)));
}

bool WriteRecordLocked(const std::string& disc_section, const TCoverRecord& record) {
  return WriteExactRecord(CoverSectionName(disc_section), CoverRecordValues(record));
}

bool WriteCoverFile(const std::string& file_name, std::string_view image) {
  std::wstring path = CoverPath(file_name);
  return !path.empty() && ReplaceWholeFile(path, std::string(image));
}

// The user's earlier cover of the disc, of either type, goes with a new choice.
void DeleteUserCovers(const std::string& disc_section, const std::string& keep) {
  // Both types are tried because the earlier cover may have had the other extension. With an empty
  // keep both files go; a file that is not there is no error.
  for (TCoverType type : {TCoverType::Jpeg, TCoverType::Png}) {
    std::string name = UserCoverFileName(disc_section, type);
    if (!name.empty() && name != keep) DeleteFileW(CoverPath(name).c_str());
  }
}

}  // namespace

bool ReadDiscCover(const std::string& disc_section, std::string& image, TCoverType& type) {
  image.clear();
  type = TCoverType::None;
  // The lock is released once the record is read, so the file may be replaced or deleted before it
  // is opened; a failed read simply means no cover.
  TCoverRecord record = ReadCoverRecord(disc_section);
  std::wstring path = CoverPath(record.File);
  if (path.empty() || ReadWholeFile(path, kMaxCoverBytes, image) != TFileRead::Read) return false;
  // The file's bytes, not its name, say what it is.
  type = CoverTypeOf(image);
  if (type == TCoverType::None) image.clear();
  return type != TCoverType::None;
}

std::wstring DiscCoverPath(const std::string& disc_section) {
  std::wstring path = CoverPath(ReadCoverRecord(disc_section).File);
  // A record can outlive its file, so the file is looked for before its path is given out.
  return !path.empty() && FileExists(path) ? path : std::wstring();
}

bool StoreUserCover(const std::string& disc_section, std::string_view image) {
  // Bytes that are no image give the type None and so an empty name; a bad section does the same.
  std::string file_name = UserCoverFileName(disc_section, CoverTypeOf(image));
  if (file_name.empty()) return false;
  TLockHold hold(record_lock);
  if (!WriteCoverFile(file_name, image)) return false;
  TCoverRecord record;
  record.File = file_name;
  record.ByUser = true;
  if (!WriteRecordLocked(disc_section, record)) return false;
  // Only after the record names the new file: when a PNG replaces disc-1A2B.jpg, the record says
  // disc-1A2B.png before the JPEG goes.
  DeleteUserCovers(disc_section, file_name);
  return true;
}

bool RemoveDiscCover(const std::string& disc_section) {
  // The type is arbitrary here; the name is built only to check the section.
  if (UserCoverFileName(disc_section, TCoverType::Jpeg).empty()) return false;
  TLockHold hold(record_lock);
  TCoverRecord record;
  // ByUser with an empty File is the choice of no cover, which makes UseReleaseCover and
  // NoteMissingCover refuse later.
  record.ByUser = true;
  if (!WriteRecordLocked(disc_section, record)) return false;
  DeleteUserCovers(disc_section, std::string());
  return true;
}

bool ForgetDiscCover(const std::string& disc_section) {
  if (UserCoverFileName(disc_section, TCoverType::Jpeg).empty()) return false;
  TLockHold hold(record_lock);
  DeleteUserCovers(disc_section, std::string());
  // A default record has no values to keep, and without ByUser fetched covers are let in again.
  return WriteRecordLocked(disc_section, TCoverRecord{});
}

TCoverRecord ReadCoverRecord(const std::string& disc_section) {
  // Takes the lock itself; code that already holds it calls ReadRecordLocked.
  TLockHold hold(record_lock);
  return ReadRecordLocked(disc_section);
}

std::string CachedReleaseCover(const std::string& release_id) {
  for (TCoverType type : {TCoverType::Jpeg, TCoverType::Png}) {
    std::string name = ReleaseCoverFileName(release_id, type);
    // A JPEG is preferred if both exist. Only the file's presence is tested here; ReadDiscCover
    // checks its bytes.
    if (!name.empty() && FileExists(CoverPath(name))) return name;
  }
  return std::string();
}

bool UseReleaseCover(const std::string& disc_section, const std::string& release_id, const std::string& file_name) {
  if (!IsReleaseId(release_id) || CoverTypeOfFileName(file_name) == TCoverType::None) return false;
  TLockHold hold(record_lock);
  TCoverRecord record = ReadRecordLocked(disc_section);
  // Checked under the lock, since the user may have chosen a cover after the lookup read the
  // record.
  if (record.ByUser) return false;
  // Already recorded: success without another write.
  if (record.Release == release_id && record.File == file_name) return true;
  record.Release = release_id;
  record.File = file_name;
  return WriteRecordLocked(disc_section, record);
}

bool NoteMissingCover(const std::string& disc_section, const std::string& release_id) {
  if (!IsReleaseId(release_id)) return false;
  TLockHold hold(record_lock);
  TCoverRecord record = ReadRecordLocked(disc_section);
  if (record.ByUser) return false;
  record.Release = release_id;
  // A release with no file is the mark FetchDiscCover reads as "the archive has none"; a cover
  // file recorded earlier stays on disk.
  record.File.clear();
  return WriteRecordLocked(disc_section, record);
}

bool KeepReleaseCover(const std::string& disc_section, const std::string& release_id, std::string_view image) {
  std::string file_name = ReleaseCoverFileName(release_id, CoverTypeOf(image));
  if (file_name.empty()) return false;
  {
    // Held for the file alone: UseReleaseCover takes the lock itself. If the user has chosen a
    // cover, the file still stays for other discs of the release and the result is false.
    TLockHold hold(record_lock);
    if (!WriteCoverFile(file_name, image)) return false;
  }
  return UseReleaseCover(disc_section, release_id, file_name);
}
