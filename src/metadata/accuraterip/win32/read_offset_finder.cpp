/*
 * Answers one of three questions about a drive on a worker thread: what it calls itself, what
 * AccurateRip's list gives for those names, or what a search on the inserted disc finds. Run fills
 * a state of its own and publishes each step through Update, which copies it under the lock and
 * posts the window a message; the window then fetches a copy with State. Stop and Abandon set the
 * same atomic flag, which is handed to the list fetch, the lookups, the search and the sector
 * reads.
 */
#include "metadata/accuraterip/win32/read_offset_finder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "device/aligned_buffer.h"
#include "device/drive_ops.h"
#include "device/toc.h"
#include "device/win32/discovery.h"
#include "device/win32/drives.h"
#include "metadata/accuraterip/disc_offset_search.h"
#include "metadata/accuraterip/drive_offsets.h"
#include "metadata/accuraterip/win32/drive_offsets_fetch.h"
#include "metadata/win32/network_thread.h"

namespace {

// Only a positive offset needs its sign added: 30 gives "+30", -12 gives "-12" and 0 stays "0".
std::string SignedText(int32_t offset) { return (offset > 0 ? "+" : "") + std::to_string(offset); }

// A line of the tool's wording as the dialog shows it: a capital, a full stop.
std::string Sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

std::string IdentityText(const TDriveIdentity& identity) {
  std::string text = identity.vendor;
  // Empty parts are skipped and a space goes in only after earlier text, so a missing vendor or
  // product leaves no stray blank.
  for (const std::string* part : {&identity.product, &identity.revision})
    if (!part->empty()) text += (text.empty() ? "" : " ") + *part;
  return text.empty() ? "(the drive gives no names)" : text;
}

// Reads bytes of the track from first_sector on, uncorrected, into a buffer
// on the adapter's alignment; false when they cannot be read. A request that
// never completes leaves its buffer to the manager and ends the drive's use.
class TProbeReader {
 public:
  TProbeReader(const TOpenDrive& drive, const TDiscTOC& toc, uint16_t buffer_mask, uint8_t command_style,
               int read_retries, const std::atomic<bool>& stopped)
      : drive_(drive), toc_(toc), mask_(buffer_mask), style_(command_style), retries_(read_retries),
        stopped_(stopped) {}
  ~TProbeReader() {
    // A request still outstanding may yet write into this memory, so it is given up instead of
    // being freed with the reader.
    if (abandoned_) buffer_.Abandon();
  }

  bool Read(unsigned track, uint32_t first_sector, uint8_t* pcm, size_t bytes) {
    const uint32_t count = static_cast<uint32_t>(bytes / kSectorBytes);
    // The buffer is allocated on the first call, at that call's size, and reused afterwards. Once
    // a request has been abandoned every further read fails here, before the drive or the buffer
    // is touched again.
    if (abandoned_ || (!buffer_.Data() && !buffer_.Allocate(count * kSectorBytes, mask_))) return false;
    TSectorRead read;
    read.lba = static_cast<uint32_t>(TrackStartLBA(toc_, track)) + first_sector;
    read.count = count;
    read.buffer = buffer_.Data();
    read.buffer_bytes = count * kSectorBytes;
    read.command_style = style_;
    // The lambda captures nothing and gets the flag through the void pointer; it returns true as
    // long as nobody has stopped the finder.
    const TDriveOutcome outcome = ReadSectorsWithRetries(
        drive_, read, retries_, [](const void* stopped) { return !*static_cast<const std::atomic<bool>*>(stopped); },
        &stopped_);
    if (outcome.result == TDriveResult::Abandoned) abandoned_ = true;
    if (!outcome.Ok()) return false;
    // Copied only after success, so a failed read leaves the caller's bytes as they were.
    std::copy(buffer_.Data(), buffer_.Data() + bytes, pcm);
    return true;
  }
 private:
  const TOpenDrive& drive_;
  const TDiscTOC& toc_;
  uint16_t mask_;
  uint8_t style_;
  int retries_;
  const std::atomic<bool>& stopped_;
  TAlignedBuffer buffer_;
  bool abandoned_ = false;
};

}  // namespace

std::shared_ptr<TOffsetFinder> TOffsetFinder::Start(const TOffsetFinderSetup& setup, HWND window, UINT message) {
  auto finder = std::make_shared<TOffsetFinder>();
  finder->window_ = window;
  finder->message_ = message;
  // Set before the thread exists, so no lock is needed yet.
  finder->state_.Status = setup.What == TOffsetFinding::Identity ? "" : "Asking the drive...";
  // The captured shared pointer keeps the finder alive until Run returns, even if the dialog drops
  // its own; setup is captured by value because the caller's may be gone by then.
  if (!StartNetworkThread([finder, setup] { finder->Run(setup); })) return nullptr;
  return finder;
}

TOffsetFinderState TOffsetFinder::State() const {
  TLockHold hold(lock_);
  return state_;
}

void TOffsetFinder::Abandon() {
  stopped_ = true;
  TLockHold hold(lock_);
  window_ = nullptr;
}

// PostMessageA queues the message without waiting for the window's thread, so holding the lock
// here cannot deadlock with a window that is blocked in State.
void TOffsetFinder::Update(const TOffsetFinderState& state) {
  TLockHold hold(lock_);
  state_ = state;
  // Under the lock, so that Abandon's return means no message comes after it.
  if (window_) PostMessageA(window_, message_, 0, 0);
}

void TOffsetFinder::Run(const TOffsetFinderSetup& setup) {
  TOffsetFinderState state;
  auto finish = [&](const std::string& status) {
    // A stop replaces whatever status the interrupted step produced, such as a fetch error, but an
    // offset already found is still reported.
    state.Status = stopped_ && !state.Found ? "Stopped." : status;
    state.Done = true;
    Update(state);
  };
  const TDriveOps* ops = DriveOfInterface(setup.Interface);
  if (!ops) {
    state.Identity = "(its interface is not known)";
    return finish("The drive's interface is not known.");
  }
  TDriveAddress address;
  address.drive = setup.Drive;
  // True for the two modes that send nothing but the INQUIRY; the disc search goes on to read the
  // TOC and sectors through the same open drive.
  address.single_request = setup.What != TOffsetFinding::FromDisc;
  uint16_t buffer_mask = 0;
  TAspiDeviceTable devices = setup.AspiDevices;
  if (ops->by_adapter) RouteToAspiDevice(devices, setup.DeviceNumber, address, buffer_mask);
  TOpenDrive drive;
  TDriveIdentity identity;
  if (!OpenDrive(*ops, address, drive).Ok()) {
    state.Identity = "(it cannot be opened through " + std::string(ops->name) + ")";
    return finish("The drive cannot be opened through " + std::string(ops->name) + ".");
  }
  const bool named = InquireDrive(drive, identity).Ok();
  state.Identity = named ? IdentityText(identity) : "(the drive does not say)";
  // Published before the slow steps, so the names show while the list or the disc is still being
  // worked on.
  Update(state);

  switch (setup.What) {
    case TOffsetFinding::Identity:
      CloseDrive(drive);
      return finish("");
    case TOffsetFinding::FromList: {
      // Only the names are needed from here on, so the drive is not held open during the network
      // wait.
      CloseDrive(drive);
      if (!named) return finish("The drive does not say what it is, so it cannot be looked up.");
      state.Status = "Fetching AccurateRip's list of drives...";
      Update(state);
      std::vector<TDriveOffsetEntry> entries;
      std::string error;
      bool kept_copy = false;
      if (!FetchDriveOffsets(setup.Service, [this] { return stopped_.load(); }, entries, error, &kept_copy))
        return finish(Sentence(error));
      const TDriveOffsetEntry* entry = FindDriveOffset(entries, identity.vendor, identity.product);
      if (!entry)
        return finish(identity.vendor + " - " + identity.product + " is not in AccurateRip's list of drives.");
      state.Found = true;
      state.Offset = entry->Offset;
      return finish("Read offset " + SignedText(entry->Offset) + " from AccurateRip's list of drives" +
                    (kept_copy ? " (the copy kept from before: no answer now)" : "") + ", " +
                    std::to_string(entry->Submissions) + " submissions.");
    }
    case TOffsetFinding::FromDisc: break;
  }
  TDiscTOC toc{};
  if (!ReadUsableToc(drive, toc).Ok()) {
    CloseDrive(drive);
    return finish("No disc can be read in the drive.");
  }
  TProbeReader reader(drive, toc, buffer_mask, setup.CommandStyle, setup.ReadRetries, stopped_);
  TDiscOffsetSearch search;
  search.look_up = [&](const TAccurateRipIds& ids, std::vector<TAccurateRipPressing>& pressings) {
    TAccurateRipQuery query;
    // Assigns just the service part of the query, its base; the disc's ids are filled in
    // separately for each lookup.
    static_cast<TAccurateRipService&>(query) = setup.Service;
    query.Ids = ids;
    return LookupAccurateRip(query, [this] { return stopped_.load(); }, pressings);
  };
  search.read_track = [&](unsigned track, uint32_t first_sector, uint8_t* pcm, size_t bytes) {
    return reader.Read(track, first_sector, pcm, bytes);
  };
  search.cancelled = [this] { return stopped_.load(); };
  search.progress = [&](const std::string& step) {
    state.Status = step;
    Update(state);
  };
  const TDiscOffsetResult result = SearchDiscOffset(toc, search);
  CloseDrive(drive);  // what a request that never completed used stays the manager's
  std::string text = DiscOffsetResultText(result);
  if (result.Outcome == TDiscOffsetOutcome::Found) {
    state.Found = true;
    state.Offset = result.Found.Offset;
    // Keeps the result text from its first comma on and puts the signed offset before it. A found
    // result's text must contain a comma: without one, find returns npos and substr throws.
    text = "read offset " + SignedText(result.Found.Offset) + " found on the disc" + text.substr(text.find(','));
  }
  finish(Sentence(text));
}
