// Whole files of the plug-in's own folder (the exact names, the covers), read
// and written in one piece. A write makes a new file and then puts it in the
// old one's place, so a failed write leaves the file as it was. Any thread;
// the callers take turns on the files they share.
#pragma once

#include <cstddef>
#include <string>

// %APPDATA%\Vantrel, or the Windows directory when APPDATA is not set; empty
// when neither can be found.
std::wstring PluginDataFolder();

enum class TFileRead { Missing, Read, Failed };
// The whole file, when it is at most max_bytes long (else Failed).
TFileRead ReadWholeFile(const std::wstring& path, size_t max_bytes, std::string& bytes);
// Writes bytes as the file's whole content through a new file beside it,
// making the plug-in's folder first when it is missing. False, with the file
// as it was, when that fails.
bool ReplaceWholeFile(const std::wstring& path, const std::string& bytes);
