// The fields a host asks of a track through the extended file info, what the
// plug-in answers for each, and which of them a host may edit. Values are
// UTF-8; field names are compared without regard to ASCII case. Portable.
#pragma once

#include <string>
#include <string_view>

#include "device/toc.h"
#include "metadata/disc_names.h"

// Hosts ask "type" with an empty file name when they load a plug-in; it is
// the one field answered without a track.
bool IsTypeField(std::string_view field);
// "accuraterip", the one field whose value is a rip's verdict.
bool IsRipVerdictField(std::string_view field);
constexpr std::string_view kTypeAudio = "0";

// The value of field for track, a track of toc, with names known for the
// disc now (null while none are). False for an unknown field or one the
// track has no value for (an empty name counts as none). The field of our
// own, "accuraterip", answers rip_verdict: what AccurateRip said of the
// track's last whole rip through the extended read (rip_verdicts.h), none
// for a track not ripped or not checked.
bool ExtendedFieldValue(std::string_view field, const TDiscTOC& toc, unsigned track, const TDiscNames* names,
                        std::string& value, const std::string& rip_verdict = std::string());

// The edit of field to value, added to edits; false for a field that cannot
// be edited (the disc's facts: its TOC, ISRCs and catalogue number).
bool ExtendedFieldEdit(std::string_view field, std::string_view value, TUserNames& edits);
