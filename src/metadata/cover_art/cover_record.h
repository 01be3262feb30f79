// Which cover a disc shows and the names of the cover files. The covers sit
// in the folder of the exact-names file, one file per release named by its id
// ("<release id>.jpg") and one per disc the user gave a cover
// ("disc-<section>.png"); the exact-names file keeps each disc's choice in a
// section of its own ("Cover <section>", section as in cdplayer.ini), so that
// writing the disc's names leaves it alone. Portable; plain functions on values.
#pragma once

#include <string>
#include <string_view>

#include "metadata/cover_art/cover_image.h"
#include "metadata/exact_names_file.h"

// A MusicBrainz release id: lower-case hexadecimal digits in groups of 8-4-4-4-12.
bool IsReleaseId(std::string_view text);

// "<release id>.<ext>"; empty for an id that is not one or for no type.
std::string ReleaseCoverFileName(std::string_view release_id, TCoverType type);
// "disc-<section>.<ext>"; empty for a section that is not 1 to 8 upper-case
// hexadecimal digits (as cdplayer.ini names a disc) or for no type.
std::string UserCoverFileName(std::string_view disc_section, TCoverType type);
// The type a cover file's name says; None for a name of neither form, so a
// name read back from the file can never lead out of the folder.
TCoverType CoverTypeOfFileName(std::string_view file_name);

// "Cover <section>", the exact-names file's section for the disc's cover.
std::string CoverSectionName(std::string_view disc_section);

struct TCoverRecord {
  std::string Release;  // the release whose front cover File is; empty for the user's
  std::string File;     // the cover file shown; empty when the disc shows none
  bool ByUser = false;  // the user chose File (or, with File empty, no cover): fetched covers stay out
};

// The record kept in values; a release that is no id and a file name that is
// none of ours are dropped.
TCoverRecord CoverRecordOf(const TExactValues& values);
// The values to keep; empty (the section goes) for a record of nothing.
TExactValues CoverRecordValues(const TCoverRecord& record);
