// The caption of every error box that playback shows; the texts themselves
// come from the drive tables (device/device_messages.h).
#pragma once

constexpr const char* kPlaybackErrorCaption = "Vantrel - Error";
