// The CD Info Box (the host's InfoBox callback): a track's name, the names
// known for its disc, which the user may edit, and a technical description of
// the track from the table of contents. Where more than one release could
// name the disc, a drop-down lists them and picking one shows its names; Look
// up asks the network for the disc's names while the box stays open. Beside
// them the disc's cover (info_cover.h), which the user may replace with a
// file of their own or remove.
// Confirmed changes go into the disc metadata object and the local disc
// database.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "device/toc.h"
#include "disc/disc_description.h"
#include "disc/locator.h"

class TDiscMetadata;

// Runs the box modally, owned by `parent`, for `track`;
// returns when it has closed. The box describes the track from `toc` as it is
// now (the disc `disc` describes, the description of the disc in the drive) and never
// reads the disc; it shows and stores names for that disc only. `info` may be null: the box then
// only shows. rip_text: what the track's last rip met (empty: none since
// the player started). Does nothing while an Info Box is already open.
void ShowInfoBox(HWND parent, const TTrackName& track, TDiscMetadata* info, const TDiscTOC& toc,
                 const TDiscDescription& disc, const std::string& rip_text = std::string());
INT_PTR CALLBACK InfoBoxDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The text of one of the box's edit controls, at most 2047 UTF-16 units, as UTF-8.
std::string GetItemText(HWND dialog, int id);
