/*
 * Keeps one slot per drive letter with the last disc read there, and lets concurrent callers share
 * a single TOC read. ProbeDrive hands back the published disc while serial and medium-change count
 * still match; otherwise one thread claims the slot, reads with g_lock released, then publishes
 * the result and wakes the others. ConfirmDisc moves the slot's count without touching the
 * immutable disc, which is why the slot keeps a count of its own.
 */
#include "disc/drive_discs.h"

#include "common/lock.h"
#include "common/shared_state_stamp.h"
#include "device/medium_changes.h"

namespace {

constexpr uint32_t kErrorNotEnoughMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY

struct TDriveSlot {
  TDiscRef disc;  // the published one
  uint32_t disc_count = 0;  // the medium-change count it is known under
  // The read under way, if any, and the result of the last one finished,
  // for the threads that waited for it.
  bool reading = false;
  uint32_t reading_serial = 0;
  // Reads through a slot are numbered from 1 and run one at a time, so the two counters are equal
  // when none is under way and this one names the current read.
  uint64_t reads_started = 0;
  uint64_t reads_finished = 0;
  uint32_t last_serial = 0;
  TDiscRef last_disc;
  TDriveOutcome last_outcome;
};

TLock g_lock;
TCondition g_read_finished;  // under g_lock
TDriveSlot g_slots[26];      // by drive letter, under g_lock

TDriveSlot* SlotOf(std::string_view drive) {
  if (drive.size() != 2 || drive[1] != ':') return nullptr;
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return nullptr;
  return &g_slots[letter - 'A'];
}

TDiscRef MakeDisc(const TDiscTOC& toc, uint32_t serial, uint32_t change_count) {
  auto disc = std::make_shared<TDriveDisc>();
  disc->Toc = toc;
  disc->Serial = serial;
  disc->ChangeCount = change_count;
  DescribeDisc(toc, disc->Description);
  disc->Description.DiscSerial = serial;
  return disc;
}

// Under g_lock: the published disc is still in the drive.
bool StillInDrive(const TDriveSlot& slot, std::string_view drive, uint32_t serial) {
  return slot.disc && serial != 0 && slot.disc->Serial == serial && slot.disc_count == MediumChangeCount(drive);
}

void Publish(TDriveSlot& slot, const TDiscRef& disc) {
  slot.disc = disc;
  slot.disc_count = disc->ChangeCount;
  RaiseSharedStateStamp();
}

// One read of the drive's TOC made into a disc, not published yet. Null
// when the read fails; outcome says why.
TDiscRef ReadDriveDisc(std::string_view drive, uint32_t serial, const TTocRead& read_toc, TDriveOutcome& outcome) {
  // Taken before the request, so that a change during the read shows up as a difference
  // afterwards.
  uint32_t before = MediumChangeCount(drive);
  TDiscTOC toc{};
  uint32_t changes_met = 0;
  outcome = read_toc(toc, changes_met);
  if (!outcome.Ok()) return nullptr;
  return MakeDisc(toc, serial, CountReadUnder(before, MediumChangeCount(drive), changes_met));
}

}  // namespace

TDiscRef DiscInDrive(std::string_view drive) {
  TDriveSlot* slot = SlotOf(drive);
  if (!slot) return nullptr;
  TLockHold hold(g_lock);
  return slot->disc;
}

TDiscRef PublishToc(std::string_view drive, const TDiscTOC& toc, uint32_t serial, uint32_t change_count) {
  TDiscRef disc = MakeDisc(toc, serial, change_count);
  if (TDriveSlot* slot = SlotOf(drive)) {
    TLockHold hold(g_lock);
    Publish(*slot, disc);
  }
  return disc;
}

uint32_t CountReadUnder(uint32_t before, uint32_t after, uint32_t changes_met) {
  // Unsigned subtraction stays right when the counter wraps. With before 7 and after 8, a read
  // that met 1 change is filed under 8; one that met 0 is filed under 7, which no longer equals
  // the drive's count, so StillInDrive rejects it.
  return after - before == changes_met ? after : before;
}

void ConfirmDisc(std::string_view drive, const TDiscRef& disc, uint32_t change_count) {
  TDriveSlot* slot = SlotOf(drive);
  if (!slot || !disc) return;
  TLockHold hold(g_lock);
  // Compares the pointer, not the contents: a reader still holding a replaced disc must not vouch
  // for the new one.
  if (slot->disc != disc || slot->disc_count == change_count) return;
  slot->disc_count = change_count;
  RaiseSharedStateStamp();
}

uint32_t KnownChangeCount(std::string_view drive, const TDiscRef& disc) {
  TDriveSlot* slot = SlotOf(drive);
  if (slot) {
    TLockHold hold(g_lock);
    if (slot->disc == disc) return slot->disc_count;
  }
  return disc->ChangeCount;
}

TDiscRef ProbeDrive(std::string_view drive, uint32_t serial, const TTocRead& read_toc, TDriveOutcome& outcome,
                    bool read_again) {
  outcome = TDriveOutcome{};
  TDriveSlot* slot = SlotOf(drive);
  if (!slot) return ReadDriveDisc(drive, serial, read_toc, outcome);

  uint64_t read_number = 0;
  {
    TLockHold hold(g_lock);
    for (;;) {
      if (!read_again && StillInDrive(*slot, drive, serial)) return slot->disc;
      if (!slot->reading) break;
      // Another thread is reading this drive: its result serves this call
      // too when it reads the same disc; otherwise this call reads after it.
      bool same_read = !read_again && slot->reading_serial == serial;
      uint64_t awaited = slot->reads_started;
      while (slot->reads_finished < awaited) g_read_finished.Wait(g_lock);
      // A later read may have finished before this thread runs again, and the last_ fields
      // describe only the latest one; the loop then starts over. A failed read is shared too, as a
      // null disc with its outcome.
      if (same_read && slot->reads_finished == awaited && slot->last_serial == serial) {
        outcome = slot->last_outcome;
        return slot->last_disc;
      }
    }
    // Claimed in the same lock hold that saw no read under way, so two threads cannot both start
    // one.
    slot->reading = true;
    slot->reading_serial = serial;
    read_number = ++slot->reads_started;
  }

  TDiscRef disc;
  auto finish = [&] {
    TLockHold hold(g_lock);
    if (disc) Publish(*slot, disc);
    slot->reading = false;
    slot->reads_finished = read_number;
    slot->last_serial = serial;
    slot->last_disc = disc;
    slot->last_outcome = outcome;
    g_read_finished.WakeAll();
  };
  try {
    disc = ReadDriveDisc(drive, serial, read_toc, outcome);  // outside the lock
  } catch (...) {
    // Waiters get this outcome whatever was thrown. Without finish() here, reading would stay set
    // and they would wait forever.
    outcome = TDriveOutcome::System(kErrorNotEnoughMemory);
    disc = nullptr;
    finish();
    throw;
  }
  finish();
  return disc;
}

TDriveOutcome ReadTocAlone(const TDriveOps& ops, const TDriveAddress& address, TDiscTOC& toc,
                           uint32_t& changes_met) {
  TOpenDrive drive;
  TDriveOutcome outcome = OpenDrive(ops, address, drive);
  if (!outcome.Ok()) return outcome;
  outcome = ReadUsableToc(drive, toc, &changes_met);
  CloseDrive(drive);
  return outcome;
}

void ForgetDriveDiscs() {
  TLockHold hold(g_lock);
  for (TDriveSlot& slot : g_slots) {
    // The reading flag and the counters stay, so that a read under way still finishes and wakes
    // its waiters.
    slot.disc = nullptr;
    slot.last_disc = nullptr;
  }
  RaiseSharedStateStamp();
}
