// The host player's input- and output-module records, declared from their
// published layouts. Window and module handles are kept as void* so that the
// records need no Windows header; every field is pointer-sized or an int.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define HOST_CALL __cdecl
#else
#define HOST_CALL
#endif

struct Out_Module {
  int version;
  const char* description;
  intptr_t id;
  void* hMainWindow;
  void* hDllInstance;
  void(HOST_CALL* Config)(void* parent);
  void(HOST_CALL* About)(void* parent);
  void(HOST_CALL* Init)();
  void(HOST_CALL* Quit)();
  int(HOST_CALL* Open)(int sample_rate, int channels, int bits, int buffer_ms, int prebuffer_ms);
  void(HOST_CALL* Close)();
  int(HOST_CALL* Write)(char* buffer, int length);
  int(HOST_CALL* CanWrite)();
  int(HOST_CALL* IsPlaying)();
  int(HOST_CALL* Pause)(int pause);
  void(HOST_CALL* SetVolume)(int volume);
  void(HOST_CALL* SetPan)(int pan);
  void(HOST_CALL* Flush)(int time_ms);
  int(HOST_CALL* GetOutputTime)();
  int(HOST_CALL* GetWrittenTime)();
};

struct In_Module {
  int version;
  const char* description;
  void* hMainWindow;
  void* hDllInstance;
  const char* FileExtensions;
  int is_seekable;
  int UsesOutputPlug;
  void(HOST_CALL* Config)(void* parent);
  void(HOST_CALL* About)(void* parent);
  void(HOST_CALL* Init)();
  void(HOST_CALL* Quit)();
  void(HOST_CALL* GetFileInfo)(const char* file, char* title, int* length_ms);
  int(HOST_CALL* InfoBox)(const char* file, void* parent);
  int(HOST_CALL* IsOurFile)(const char* file);
  int(HOST_CALL* Play)(const char* file);
  void(HOST_CALL* Pause)();
  void(HOST_CALL* UnPause)();
  int(HOST_CALL* IsPaused)();
  void(HOST_CALL* Stop)();
  int(HOST_CALL* GetLength)();
  int(HOST_CALL* GetOutputTime)();
  void(HOST_CALL* SetOutputTime)(int time_ms);
  void(HOST_CALL* SetVolume)(int volume);
  void(HOST_CALL* SetPan)(int pan);
  void(HOST_CALL* SAVSAInit)(int max_latency_ms, int sample_rate);
  void(HOST_CALL* SAVSADeInit)();
  void(HOST_CALL* SAAddPCMData)(void* pcm, int channels, int bits, int timestamp_ms);
  int(HOST_CALL* SAGetMode)();
  void(HOST_CALL* SAAdd)(void* data, int timestamp_ms, int mode);
  void(HOST_CALL* VSAAddPCMData)(void* pcm, int channels, int bits, int timestamp_ms);
  int(HOST_CALL* VSAGetMode)(int* spectrum_channels, int* waveform_channels);
  void(HOST_CALL* VSAAdd)(void* data, int timestamp_ms);
  void(HOST_CALL* VSASetInfo)(int sample_rate, int channels);
  int(HOST_CALL* dsp_isactive)();
  int(HOST_CALL* dsp_dosamples)(short* samples, int frames, int bits, int channels, int sample_rate);
  void(HOST_CALL* EQSet)(int on, char bands[10], int preamp);
  void(HOST_CALL* SetInfo)(int bitrate_kbps, int sample_rate_khz, int stereo, int synched);
  Out_Module* outMod;
};

// Window messages the plug-in posts to the host's main window.
constexpr unsigned kHostMessageEndOfTrack = 0x0400 + 2;  // WM_USER + 2
constexpr unsigned kHostCommandStop = 40047;             // with WM_COMMAND
constexpr long kHostRequestUpdateTitle = 243;            // WM_USER with this lParam
constexpr int kHostApplyCurrentVolume = -666;

// The exports a host looks up by name in an input plug-in, undecorated and
// with the host's calling convention. The module record comes from the first;
// hosts that read tags fill their library and file-info panes from the others.
constexpr const char kExportGetInModule[] = "winampGetInModule2";
constexpr const char kExportGetExtendedFileInfoW[] = "winampGetExtendedFileInfoW";
constexpr const char kExportGetExtendedFileInfo[] = "winampGetExtendedFileInfo";
constexpr const char kExportSetExtendedFileInfoW[] = "winampSetExtendedFileInfoW";
constexpr const char kExportSetExtendedFileInfo[] = "winampSetExtendedFileInfo";
constexpr const char kExportWriteExtendedFileInfo[] = "winampWriteExtendedFileInfo";

using TGetInModule = In_Module*(HOST_CALL*)();
// Nonzero when the field was handled and dest (dest_length characters) holds
// its value, NUL-terminated; the narrow forms are in the system code page.
using TGetExtendedFileInfoW = int(HOST_CALL*)(const wchar_t* file, const char* field, wchar_t* dest,
                                              size_t dest_length);
using TGetExtendedFileInfo = int(HOST_CALL*)(const char* file, const char* field, char* dest, size_t dest_length);
// Edits kept until the write; the write returns nonzero when it stored them.
using TSetExtendedFileInfoW = int(HOST_CALL*)(const wchar_t* file, const char* field, const wchar_t* value);
using TSetExtendedFileInfo = int(HOST_CALL*)(const char* file, const char* field, const char* value);
using TWriteExtendedFileInfo = int(HOST_CALL*)();
