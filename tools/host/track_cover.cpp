/*
 * Gets a track's cover through the host's album-art service and saves it as an image file. Asking
 * for the track's title first sets off the plug-in's disc lookup; the art is then requested, and
 * requested once more after a wait if the settings allow a cover to come from the network. When
 * there is still none, WhyNone works out the likeliest reason from the settings and the record
 * kept for the disc.
 */
#include "track_cover.h"

#include <vector>

#include "common/common.h"
#include "common/win32/ansi_text.h"
#include "config/settings_values.h"
#include "disc/win32/volume_serial.h"
#include "metadata/cdplayer_ini/win32/local_db.h"
#include "metadata/cover_art/win32/cover_store.h"
#include "tool_output.h"
#include "track_list.h"
#include "win32/plugin_session.h"

namespace {

bool Setting(const char* key, int fallback) {
  return GetPrivateProfileIntA(kSettingsSection, key, fallback, SettingsFileOfThisProgram().c_str()) != 0;
}

// Whether the plug-in may still be fetching the disc's cover.
bool CoverMayArrive() { return Setting("UseMusicBrainz", 0) && Setting("UseCoverArt", 1); }

// Pumps the host's messages until the plug-in says the track's art changed.
void WaitForArt(RecordingHost& host, const std::wstring& file, DWORD wait_ms) {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFF00
  // to 0x00000064 is 356 ms.
  for (DWORD start = GetTickCount(); GetTickCount() - start < wait_ms;) {
    host.PumpMessages();
    for (const std::wstring& updated : host.TagUpdates())
      if (AsciiEqualNoCase(Utf8FromWide(updated), Utf8FromWide(file))) return;
    // Sleeps until a message arrives or 20 ms pass, so the wait neither spins nor holds up
    // messages the plug-in may depend on.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// The order matters, as the first cause that fits is the one reported: covers switched off, then
// what the disc's record says, then MusicBrainz switched off.
std::string WhyNone(char letter) {
  if (!Setting("UseCoverArt", 1)) return "fetching covers is off (UseCoverArt=0)";
  const uint32_t serial = VolumeSerial(std::string(1, letter) + ":");
  // A serial of 0 means there is no disc to look up; the empty record then leaves only the
  // MusicBrainz reasons.
  const TCoverRecord record = serial ? ReadCoverRecord(LocalDBSection(serial)) : TCoverRecord{};
  if (record.ByUser) return "its cover was removed in the CD Info Box";
  if (!record.Release.empty()) return "the Cover Art Archive has no front cover for its release " + record.Release;
  if (!Setting("UseMusicBrainz", 0))
    return "covers come with names from MusicBrainz, which is not asked (UseMusicBrainz=0)";
  return "MusicBrainz did not name the disc, or its cover could not be fetched";
}

// Through a file beside it, so that a failed write leaves no half image.
bool WriteImage(const std::string& path, const std::string& bytes) {
  const std::string part = path + ".part";
  HANDLE file = CreateFileW(WideFromUtf8(part).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
  // The file was opened without sharing, so it must be closed before it can be renamed or deleted.
  CloseHandle(file);
  // The rename comes only after a full write, so an older image at this path stays whole until the
  // new one replaces it.
  if (done && MoveFileExW(WideFromUtf8(part).c_str(), WideFromUtf8(path).c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  DeleteFileW(WideFromUtf8(part).c_str());
  return false;
}

}  // namespace

bool WriteTrackCover(RecordingHost& host, char letter, int track, const std::string& out_path, DWORD title_wait_ms,
                     DWORD cover_wait_ms) {
  const std::string name = TrackFileName(letter, track);
  const std::wstring file = WideFromUtf8(name);
  std::string title;
  int length = 0;
  host.TrackInfo(name.c_str(), title, length);  // as a playlist does: the lookup starts here
  // The plain title means the names are not there yet; any other title skips the wait.
  if (title_wait_ms && title == "CD Track " + std::to_string(track)) host.WaitForMessage(WM_USER, title_wait_ms);
  HostArt art = host.Services().GetArt(file);
  // Waits only when the settings let a cover come from the network, as otherwise the first answer
  // is final.
  if (art.result != 0 && CoverMayArrive()) {
    WaitForArt(host, file, cover_wait_ms);
    // Asked again even if the wait ran out, so a cover that came without a matching update is
    // still found.
    art = host.Services().GetArt(file);
  }
  if (art.result == -1) {
    Complain("the plug-in registered no album-art service with the host");
    return false;
  }
  if (art.result != 0) {
    Complain("no cover for " + name + ": " + WhyNone(letter));
    return false;
  }
  const bool png = art.mime == L"png";
  std::string path = out_path;
  // With no path given, track 7 with a PNG cover becomes Cover07.png in the current directory.
  if (path.empty()) path = std::string("Cover") + (track < 10 ? "0" : "") + DecimalText(track) + (png ? ".png" : ".jpg");
  if (!WriteImage(path, art.bytes)) {
    Complain("cannot write " + path);
    return false;
  }
  Say("cover of " + name + ": " + (png ? "PNG" : "JPEG") + ", " + DecimalText(static_cast<uint32_t>(art.bytes.size())) +
      " bytes, written to " + path + "\n");
  return true;
}
