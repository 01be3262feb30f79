/*
 * Answers a host's questions about a track by field name and turns its edits into entries of
 * TUserNames. Both directions look the name up in kFields, whose rows tie it to a TField and,
 * where editing is allowed, to the member that takes the edit. ExtendedFieldValue then draws on
 * the TOC, the names known for the disc or the verdict handed in. It keeps no state between calls.
 */
#include "host/extended_fields.h"

#include "common/common.h"
#include "disc/hidden_track.h"
#include "metadata/info_text.h"
#include "metadata/stored_text.h"

namespace {

enum class TField {
  Type,
  Family,
  Length,
  Title,
  Artist,
  Album,
  AlbumArtist,
  Track,
  Disc,
  Year,
  Genre,
  Composer,
  Isrc,
  Publisher,
  Bitrate,
  Lossless,
  SampleRate,
  BitsPerSample,
  Channels,
  FormatInformation,
  AccurateRip,
  // Has no row in kFields; FieldOf returns it for a name that is not found there.
  Unknown,
};

// The edit each field maps to, or none for the disc's facts.
using TEditTarget = std::optional<std::string> TUserNames::*;

// Lookups scan the rows by name, so their order is free. A new field needs a row here as well as a
// case in ExtendedFieldValue.
const struct {
  std::string_view name;
  TField field;
  // Null for a field that can be asked for but not edited.
  TEditTarget edit;
} kFields[] = {
    {"type", TField::Type, nullptr},
    {"family", TField::Family, nullptr},
    {"length", TField::Length, nullptr},
    {"title", TField::Title, &TUserNames::Title},
    {"artist", TField::Artist, &TUserNames::TrackArtist},
    {"album", TField::Album, &TUserNames::Album},
    {"albumartist", TField::AlbumArtist, &TUserNames::Artist},
    {"track", TField::Track, nullptr},
    {"disc", TField::Disc, &TUserNames::Disc},
    {"year", TField::Year, &TUserNames::Year},
    {"genre", TField::Genre, &TUserNames::Genre},
    {"composer", TField::Composer, &TUserNames::Composer},
    {"isrc", TField::Isrc, nullptr},
    {"publisher", TField::Publisher, nullptr},
    {"bitrate", TField::Bitrate, nullptr},
    {"lossless", TField::Lossless, nullptr},
    {"samplerate", TField::SampleRate, nullptr},
    {"bitspersample", TField::BitsPerSample, nullptr},
    {"channels", TField::Channels, nullptr},
    {"formatinformation", TField::FormatInformation, nullptr},
    {"accuraterip", TField::AccurateRip, nullptr},
};

size_t FieldIndex(std::string_view name) {
  for (size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i)
    if (AsciiEqualNoCase(kFields[i].name, name)) return i;
  // The row count stands for "not found"; callers must test for it before they index the table.
  return sizeof kFields / sizeof kFields[0];
}

TField FieldOf(std::string_view name) {
  size_t index = FieldIndex(name);
  return index < sizeof kFields / sizeof kFields[0] ? kFields[index].field : TField::Unknown;
}

// A name of the disc or of its track; empty when none is known.
const std::string& NameOr(const std::string& name, const std::string& otherwise) {
  return name.empty() ? otherwise : name;
}

}  // namespace

bool IsTypeField(std::string_view field) { return FieldOf(field) == TField::Type; }
bool IsRipVerdictField(std::string_view field) { return FieldOf(field) == TField::AccurateRip; }

bool ExtendedFieldValue(std::string_view field, const TDiscTOC& toc, unsigned track, const TDiscNames* names,
                        std::string& value, const std::string& rip_verdict) {
  // Static because the lambdas below return references to it, which must outlive their calls.
  static const std::string kNone;
  // Gates the audio format fields, which stay empty for a data track. The bitrate among them is
  // 44100 * 16 * 2 = 1411200 bits a second, given as 1411.
  const bool audio = !IsDataTrack(toc, track);
  // The per-track arrays have kMaxDiscEntries + 1 elements, so kMaxDiscEntries is the last valid
  // index. A track past it gets no disc-wide names either.
  const bool named = names && names->Valid && track <= kMaxDiscEntries;
  auto name = [&](const std::string TDiscNames::*disc) -> const std::string& {
    return named ? names->*disc : kNone;
  };
  // Takes a pointer to one of the per-track arrays, so that the bound checked in named covers each
  // of them.
  auto of_track = [&](const std::string(TDiscNames::*tracks)[kMaxDiscEntries + 1]) -> const std::string& {
    return named ? (names->*tracks)[track] : kNone;
  };
  switch (FieldOf(field)) {
    case TField::Type: value = kTypeAudio; break;
    case TField::Family: value = "Audio CD track"; break;
    case TField::Length: value = DecimalText(FramesToMilliseconds(SectorsOfTrack(toc, track))); break;
    case TField::Title: value = of_track(&TDiscNames::TrackTitles); break;
    // The track's own artist wins; the disc's artist stands in where the track has none.
    case TField::Artist: value = NameOr(of_track(&TDiscNames::TrackArtists), name(&TDiscNames::Artist)); break;
    case TField::Album: value = name(&TDiscNames::Album); break;
    case TField::AlbumArtist: value = name(&TDiscNames::Artist); break;
    // Track 3 with a TocLastTrack of 12 answers "3/12".
    case TField::Track: value = DecimalText(track) + "/" + DecimalText(TocLastTrack(toc)); break;
    case TField::Disc: value = named ? DiscPositionText(names->DiscNumber, names->DiscCount) : kNone; break;
    case TField::Year: value = name(&TDiscNames::Year); break;
    case TField::Genre: value = name(&TDiscNames::Genre); break;
    case TField::Composer:
      // Entry 0 of the composers stands in for a track that has none of its own.
      value = NameOr(of_track(&TDiscNames::TrackComposers), named ? names->TrackComposers[0] : kNone);
      break;
    case TField::Isrc: value = of_track(&TDiscNames::TrackIsrcs); break;
    case TField::Publisher: value = name(&TDiscNames::Catalogue); break;
    // A data track carries no audio format.
    case TField::Bitrate: value = audio ? "1411" : ""; break;
    case TField::Lossless: value = audio ? "1" : ""; break;
    case TField::SampleRate: value = audio ? "44100" : ""; break;
    case TField::BitsPerSample: value = audio ? "16" : ""; break;
    case TField::Channels: value = audio ? "2" : ""; break;
    case TField::FormatInformation: value = InfoBoxText(toc, track); break;
    case TField::AccurateRip: value = rip_verdict; break;
    // Leaves value untouched, whereas a known field without a value sets it to empty before the
    // function returns false.
    case TField::Unknown: return false;
  }
  return !value.empty();
}

bool ExtendedFieldEdit(std::string_view field, std::string_view value, TUserNames& edits) {
  size_t index = FieldIndex(field);
  // The index test has to come first, since a name that was not found has no row to read.
  if (index == sizeof kFields / sizeof kFields[0] || !kFields[index].edit) return false;
  edits.*kFields[index].edit = StoredName(value);  // a host's text is bounded as every source's is
  return true;
}
