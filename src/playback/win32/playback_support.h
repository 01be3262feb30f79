// Small pieces of playback shared by the play setup, the reader thread and the
// transport controls: the output format, the error message box, messages to
// the host's window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "host_api/host_records.h"

// What every track is handed to the output and the visualisation as: CD-DA
// as it comes off the disc.
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kBits = 16;

// A modal error box owned by the host's main window, on the calling thread.
void ShowPlaybackError(const In_Module& host, const std::string& text);
// Posts to the host's main window, when the host has one; never waits.
void PostToHost(const In_Module& host, UINT message, WPARAM wparam, LPARAM lparam);
