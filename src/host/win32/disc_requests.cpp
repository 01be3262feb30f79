/*
 * Joins a drive's settings and route with the requests made of the disc in it. Probes and the
 * pregap check both yield an outcome, and one that says the drive stopped answering marks it hung
 * under its drive, volume serial and options. Later probes with settings at hand look that key up
 * first and return null on a match. The functions keep no state of their own: hung drives and
 * hidden-track answers are remembered elsewhere.
 */
#include "host/win32/disc_requests.h"

#include "config/win32/drive_route.h"
#include "config/win32/settings_holder.h"
#include "device/read_retry.h"
#include "disc/hidden_track.h"
#include "disc/win32/pregap_audio.h"
#include "disc/win32/probe.h"
#include "playback/hung_drives.h"

TDiscRef ProbeDisc(const TTrackName& track) {
  TProbeTarget target;
  if (!FindProbeTarget(track, target)) return nullptr;
  return ProbeDisc(track, target);
}

TDiscRef ProbeDisc(const TTrackName& track, const TProbeTarget& target) {
  TDrive options;
  TAspiDeviceTable devices;
  const bool has_options = CopyDriveSettings(track, options, devices);
  // A hung drive answers as one without a disc, at once, even for a TOC that
  // is at hand: it is not to be played.
  THungDriveKey key{target.drive, target.serial, has_options ? options : TDrive{}};
  if (has_options && IsDriveHung(key)) return nullptr;
  TDriveRoute route;
  bool routed = has_options && FindDriveRoute(options, devices, track.drive, route);
  TDriveOutcome outcome;
  // Without a route the probe still runs, with null ops and a default address.
  TDiscRef disc = ProbeDisc(target, routed ? route.ops : nullptr, route.address, outcome);
  if (DriveStoppedAnswering(outcome)) MarkDriveHung(key);
  return disc;
}

TDiscAccess DiscAccessOf(const TTrackName& track, const TDiscTOC& toc) {
  TDiscAccess access;
  // CD-Text numbers its tracks as the disc does, from the first track's number.
  access.FirstTrack = TocFirstTrack(toc);
  access.LastTrack = TocLastTrack(toc);
  TDrive options;
  TAspiDeviceTable devices;
  TDriveRoute route;
  // The order matters: the route is looked up from the options and devices that the copy fills in.
  // On failure the track range set above still goes back.
  if (!CopyDriveSettings(track, options, devices) || !FindDriveRoute(options, devices, track.drive, route))
    return access;
  access.Ops = route.ops;
  access.Address = route.address;
  return access;
}

void NoteDriveOutcome(const TTrackName& track, const TDriveOutcome& outcome) {
  if (!DriveStoppedAnswering(outcome)) return;
  TDrive options;
  TAspiDeviceTable devices;
  TProbeTarget target;
  // The key has the same three parts as the one ProbeDisc checks, so the next probe finds the
  // mark.
  if (CopyDriveSettings(track, options, devices) && FindProbeTarget(track, target))
    MarkDriveHung({target.drive, target.serial, options});
}

bool DiscHidesTrack(const TTrackName& track, const TDriveDisc& disc) {
  const uint32_t pregap = PregapSectors(disc.Toc);
  if (pregap == 0) return false;
  bool hides = false;
  if (KnownHiddenTrack(track.drive, disc.Serial, disc.ChangeCount, hides)) return hides;
  TDrive options;
  TAspiDeviceTable devices;
  TDriveRoute route;
  // This false is not remembered, so a later call tries the route again.
  if (!CopyDriveSettings(track, options, devices) || !FindDriveRoute(options, devices, track.drive, route))
    return false;
  TDriveOutcome outcome;
  // A true result is kept whatever the outcome, a false one only when the outcome is Ok.
  hides = PregapHoldsAudio(*route.ops, route.address, options.CommandStyle, pregap, outcome);
  NoteDriveOutcome(track, outcome);
  // A drive that could not be asked is asked again next time.
  if (hides || outcome.Ok()) RememberHiddenTrack(track.drive, disc.Serial, disc.ChangeCount, hides);
  return hides;
}
