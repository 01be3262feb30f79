// Files named by UTF-8 paths, the text of every name in the bench and the host tool.
// Windows opens them by their UTF-16 names, since its narrow functions would read the name
// in the ANSI code page and lose what that lacks; other systems take the bytes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// The path of a UTF-8 name; an empty path (which opens nothing) for text that is not UTF-8.
std::filesystem::path PathOfUtf8(const std::string& utf8);
// std::fopen by a UTF-8 name.
std::FILE* OpenUtf8File(const std::string& utf8, const char* mode);
