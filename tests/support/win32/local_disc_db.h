// cdplayer.ini as tests see it: the Windows directory's file the plug-in keeps
// disc names in, and beside it the plug-in's file of exact names. It is shared by every test program of a Wine prefix, so each
// test uses serials of its own and forgets their sections when done. Wine
// test programs that include this header never run at the same time as one
// another (tests/wine/local_disc_db.cmake), since each process rewrites the
// whole file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The section of a disc: its serial in upper-case hexadecimal, no leading zeros.
std::string LocalSectionOf(uint32_t serial);
// The section's "key=value" lines in file order; empty when there is none.
std::vector<std::string> LocalRecord(uint32_t serial);
// Writes the keys in the given order after removing the section (and the
// disc's exact record).
void WriteLocalRecord(uint32_t serial, const std::vector<std::pair<std::string, std::string>>& keys);
// Removes the disc's section and its exact record.
void ForgetLocalRecord(uint32_t serial);
// The disc's exact record as "key=value" lines (UTF-8) in file order.
std::vector<std::string> ExactRecord(uint32_t serial);
