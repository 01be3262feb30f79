// The CD Info Box's cover: the disc's cover drawn into the square of a
// bitmap static beside the names, scaled to fit with its aspect kept (GDI+
// decodes the JPEG or PNG), and the user's own pick from a file. Host's
// thread, inside the box; the box owns the bitmap it shows.
#pragma once

#include <windows.h>

#include <string>

// Shows the disc's cover in the static control, or nothing when it has none.
void ShowDiscCover(HWND dialog, int control_id, const std::string& disc_section);
// Takes the shown bitmap down and frees it (the box is closing).
void DropShownCover(HWND dialog, int control_id);

enum class TCoverPick { Cancelled, Stored, NoImage, NotStored };
// Asks the user for a JPEG or PNG file and keeps it as the disc's cover.
TCoverPick PickDiscCover(HWND dialog, const std::string& disc_section);
