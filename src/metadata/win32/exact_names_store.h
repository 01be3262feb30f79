// The plug-in's file of exact disc names (its text: exact_names_file.h), in
// the user's application-data folder: %APPDATA%\Vantrel\disc-names.txt, or
// beside cdplayer.ini in the Windows directory when APPDATA is not set.
//
// Any thread: the module's readers and writers take turns. A write makes a
// new file and then puts it in the old one's place, so a failed write leaves
// the file as it was, and a file that exists but cannot be read is never
// written over.
#pragma once

#include <string>

#include "metadata/exact_names_file.h"

std::wstring ExactNamesFilePath();
// The disc's section; empty when there is none or the file cannot be read.
TExactValues ReadExactRecord(const std::string& section);
// Replaces the disc's section (removes it when values is empty). False when
// the file could not be written, or would grow past kMaxExactNamesFileBytes;
// it is then unchanged.
bool WriteExactRecord(const std::string& section, const TExactValues& values);
