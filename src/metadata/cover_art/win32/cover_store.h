// The covers of discs, kept in the plug-in's folder beside the exact-names
// file (cover_record.h names the files and the records). Any thread: the
// host's album-art service reads and changes them on the host's threads, a
// lookup adds fetched ones on its own; changes take turns. Nothing here
// touches the network.
#pragma once

#include <string>
#include <string_view>

#include "metadata/cover_art/cover_image.h"
#include "metadata/cover_art/cover_record.h"

// The cover the disc (its cdplayer.ini section) shows: the image and its
// type. False when it shows none, or its file is gone or is no image.
bool ReadDiscCover(const std::string& disc_section, std::string& image, TCoverType& type);
// The file of the cover the disc shows; empty when it shows none.
std::wstring DiscCoverPath(const std::string& disc_section);
// The image the user gave as the disc's cover, which wins over fetched ones
// from now on. False, changing nothing, for bytes that are no JPEG or PNG or
// when the file cannot be written.
bool StoreUserCover(const std::string& disc_section, std::string_view image);
// The disc shows no cover from now on, fetched or given: the user said so.
bool RemoveDiscCover(const std::string& disc_section);
// Forgets the disc's record and the cover the user gave it, as if the disc
// had never been seen; the releases' covers stay for other discs.
bool ForgetDiscCover(const std::string& disc_section);

// What the disc's cover record says.
TCoverRecord ReadCoverRecord(const std::string& disc_section);
// The release's front cover when the folder holds it already: its file name, else empty.
std::string CachedReleaseCover(const std::string& release_id);
// The release's front cover (file_name, in the folder) becomes the disc's,
// unless the user chose the disc's cover. True when the disc shows it.
bool UseReleaseCover(const std::string& disc_section, const std::string& release_id, const std::string& file_name);
// Keeps a fetched front cover as the release's file and, as UseReleaseCover,
// as the disc's. False for bytes that are no image or a file not written.
bool KeepReleaseCover(const std::string& disc_section, const std::string& release_id, std::string_view image);
// The archive has no front cover for the release: the disc shows none and is
// not asked about again (one request per disc), unless the user chose.
bool NoteMissingCover(const std::string& disc_section, const std::string& release_id);
