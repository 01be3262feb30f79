// A read answer comes from any server and its names are shown and stored in
// cdplayer.ini: every name is valid UTF-8 without a control character, all
// of them together no longer than the answer's bytes would be if each became
// a replacement character (three bytes) or a Latin-1 letter (two), and an
// answer that arrives in pieces gives the same names as the whole answer at
// once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/unicode_text.h"
#include "fuzz_check.h"
#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/cddb/cddb_framing.h"

namespace {

void RequireStorable(const std::string& name) {
  FUZZ_REQUIRE(ValidUtf8(name) == name);
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    FUZZ_REQUIRE(byte >= 0x20 && byte != 0x7F);
  }
}

bool SameNames(const TDiscNames& a, const TDiscNames& b) {
  if (a.Artist != b.Artist || a.Album != b.Album || a.Valid != b.Valid) return false;
  for (unsigned i = 0; i <= kMaxDiscEntries; ++i)
    if (a.TrackTitles[i] != b.TrackTitles[i] || a.TrackArtists[i] != b.TrackArtists[i]) return false;
  return a.Year == b.Year && a.Genre == b.Genre;
}

// Receives the response in three pieces as the lookup's glue does.
TNativeFrame ReceiveInPieces(std::string_view bytes, size_t first_end, size_t second_end) {
  const std::string_view pieces[] = {bytes.substr(0, first_end),
                                     bytes.substr(first_end, second_end - first_end),
                                     bytes.substr(second_end)};
  std::string buffer;
  TNativeFrame frame;
  for (std::string_view piece : pieces) {
    buffer.append(piece);
    frame = ExamineNativeResponse(buffer, frame.Scanned);
    if (frame.Status != TFrameStatus::NeedMore) break;
  }
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t first_end = data[0] % (bytes.size() + 1);
  const size_t second_end = first_end + data[1] % (bytes.size() - first_end + 1);

  for (TRecordCharset charset : {TRecordCharset::Utf8, TRecordCharset::Latin1}) {
    const TDiscNames names = NamesFromReadAnswer(bytes, 1, charset);
    FUZZ_REQUIRE(names.Valid && names.TrackTitles[0].empty() && names.TrackArtists[0].empty());
    size_t total = 0;
    for (const std::string* name : {&names.Artist, &names.Album, &names.Year, &names.Genre}) {
      RequireStorable(*name);
      total += name->size();
    }
    for (unsigned t = 0; t <= kMaxDiscEntries; ++t) {
      RequireStorable(names.TrackTitles[t]);
      RequireStorable(names.TrackArtists[t]);
      total += names.TrackTitles[t].size() + names.TrackArtists[t].size();
    }
    FUZZ_REQUIRE(total <= (charset == TRecordCharset::Utf8 ? 3 : 2) * bytes.size());
  }

  const TNativeFrame whole = ExamineNativeResponse(bytes);
  const TNativeFrame pieced = ReceiveInPieces(bytes, first_end, second_end);
  FUZZ_REQUIRE(pieced.Status == whole.Status);
  if (whole.Status == TFrameStatus::Complete) {
    FUZZ_REQUIRE(pieced.Code == whole.Code && pieced.Length == whole.Length);
    FUZZ_REQUIRE(SameNames(NamesFromReadAnswer(pieced.Text), NamesFromReadAnswer(whole.Text)));
  }
  return 0;
}
