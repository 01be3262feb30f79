#include "metadata/cd_text/cd_text.h"

#include <array>

#include "common/unicode_text.h"
#include "metadata/stored_text.h"

namespace {

constexpr uint8_t kFirstPackType = 0x80;
constexpr uint8_t kLastPackType = 0x8F;
constexpr uint8_t kSizeInfoType = 0x8F;
constexpr uint8_t kCodeType = 0x8E;
constexpr uint8_t kTab = 0x09;

struct Pack {
  uint8_t type, track, sequence, position_byte;
  const uint8_t* payload;

  unsigned Block() const { return (position_byte >> 4) & 0x07; }
  unsigned CharacterPosition() const { return position_byte & 0x0F; }
  bool DoubleByteFlag() const { return (position_byte & 0x80) != 0; }
};

bool IsPackType(uint8_t byte) { return byte >= kFirstPackType && byte <= kLastPackType; }

// The field a pack type fills, or Count for types that carry no per-track text.
TCdTextField FieldOfType(uint8_t type) {
  if (type >= 0x80 && type <= 0x85) return static_cast<TCdTextField>(type - 0x80);
  if (type == kCodeType) return TCdTextField::Code;
  return TCdTextField::Count;
}

// The text stream of one field in one block, cut into strings at their
// terminators. Packs are fed in disc order; a pack that does not follow the
// previous one (a pack between them failed its CRC) breaks the stream, and it
// is picked up again from the track number and character position of the next
// pack, so a lost pack costs only the strings it touched.
// Strings are numbered by track as the packs number them: the first from its
// pack's track byte, the one after the disc's own entry as the disc's first
// track (which may be 2 or later), each further one as the next track. The
// first track is the block's size information; without it, the strings after
// the disc's entry wait for the next pack's track byte to number them.
class FieldStream {
 public:
  FieldStream(TCdTextBlock& block, TCdTextField field, unsigned first_track)
      : block_(block), field_(field), first_track_(first_track) {}

  void Feed(const Pack& pack, bool double_byte) {
    unit_ = double_byte ? 2 : 1;
    bool follows = have_previous_ && pack.sequence == static_cast<uint8_t>(previous_sequence_ + 1);
    previous_sequence_ = pack.sequence;
    have_previous_ = true;
    if (!follows) {
      // Whatever was being gathered lost its end (or its start): drop it.
      PlaceWaiting(first_track_ != 0 ? first_track_ : 1);
      current_.clear();
      have_last_ = false;
      track_ = pack.track;
      skipping_ = pack.CharacterPosition() != 0;
    } else if (waiting_for_number_) {
      // The pack's track byte is the track of the string it starts in.
      unsigned waiting = static_cast<unsigned>(waiting_.size());
      PlaceWaiting(pack.track > waiting ? pack.track - waiting : 1);
      track_ = pack.track;
    }
    for (size_t i = 0; i + unit_ <= kCdTextPayloadBytes; i += unit_) {
      const uint8_t* unit = pack.payload + i;
      if (IsTerminator(unit)) {
        EndString();
      } else if (!skipping_ && current_.size() + unit_ <= kCdTextMaxFieldBytes) {
        current_.append(reinterpret_cast<const char*>(unit), unit_);
      }
    }
  }

  // After the last pack: strings still waiting for a number start at the first track.
  void Finish() { PlaceWaiting(first_track_ != 0 ? first_track_ : 1); }

 private:
  bool IsTerminator(const uint8_t* unit) const { return unit[0] == 0 && (unit_ == 1 || unit[1] == 0); }
  bool IsTab() const {
    return current_.size() == unit_ && static_cast<uint8_t>(current_[0]) == kTab &&
           (unit_ == 1 || static_cast<uint8_t>(current_[1]) == kTab);
  }

  void Store(unsigned track, const std::string& text) {
    if (track < kMaxDiscEntries) block_.Text[static_cast<unsigned>(field_)][track] = text;
  }

  void PlaceWaiting(unsigned first) {
    for (const std::string& text : waiting_) Store(first++, text);
    waiting_.clear();
    waiting_for_number_ = false;
  }

  void EndString() {
    // A TAB repeats the string before, which the disc's own entry does not have.
    bool keep = !skipping_ && (!IsTab() || have_last_);
    if (keep) {
      if (!IsTab()) last_ = current_;
      if (waiting_for_number_) waiting_.push_back(last_);
      else Store(track_, last_);
    }
    have_last_ = keep;
    skipping_ = false;
    current_.clear();
    if (waiting_for_number_) return;
    if (track_ != 0) {
      if (track_ < kMaxDiscEntries) ++track_;
    } else if (first_track_ != 0) {
      track_ = first_track_;
    } else {
      waiting_for_number_ = true;
    }
  }

  TCdTextBlock& block_;
  TCdTextField field_;
  unsigned first_track_;  // 0 when not known
  size_t unit_ = 1;
  bool have_previous_ = false;
  uint8_t previous_sequence_ = 0;
  unsigned track_ = 0;
  bool skipping_ = false;  // inside a string whose start was lost
  std::string current_;
  bool have_last_ = false;  // the string before this one was kept, in last_
  std::string last_;
  bool waiting_for_number_ = false;
  std::vector<std::string> waiting_;  // strings after the disc's entry, in order
};

struct BlockState {
  bool seen = false;
  bool double_byte_flag = false;
  bool have_code = false;
  unsigned first_track = 0;  // of the size information; 0 without
  TCdTextBlock block;
};

}  // namespace

uint16_t CdTextPackCrc(const uint8_t* pack) {
  uint16_t crc = 0;
  for (size_t i = 0; i < kCdTextPackBytes - 2; ++i) {
    crc ^= static_cast<uint16_t>(pack[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return static_cast<uint16_t>(~crc);
}

size_t LocateCdTextPacks(const uint8_t* data, size_t size, size_t& count) {
  size_t offset = 0;
  if (size % kCdTextPackBytes == kCdTextHeaderBytes && size > kCdTextHeaderBytes &&
      IsPackType(data[kCdTextHeaderBytes]))
    offset = kCdTextHeaderBytes;
  count = (size - offset) / kCdTextPackBytes;
  return offset;
}

std::vector<TCdTextBlock> DecodeCdText(const uint8_t* data, size_t size) {
  size_t count = 0;
  size_t offset = data ? LocateCdTextPacks(data, size, count) : 0;
  std::array<BlockState, kCdTextMaxBlocks> states;
  std::array<uint8_t, kCdTextMaxBlocks> languages{};
  std::vector<Pack> good;
  good.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* bytes = data + offset + i * kCdTextPackBytes;
    uint16_t stored = static_cast<uint16_t>(bytes[16] << 8 | bytes[17]);
    if (!IsPackType(bytes[0]) || CdTextPackCrc(bytes) != stored) continue;
    // Bit 7 of the track byte is the extension flag, not part of the number.
    Pack pack{bytes[0], static_cast<uint8_t>(bytes[1] & 0x7F), bytes[2], bytes[3], bytes + 4};
    BlockState& state = states[pack.Block()];
    state.double_byte_flag = state.double_byte_flag || pack.DoubleByteFlag();
    if (pack.type == kSizeInfoType) {
      // The first size pack (track byte 0) starts with the block's character
      // code and the disc's first track number; the third (track byte 2)
      // ends with the language of every block, so any block's copy names
      // them all.
      if (pack.track == 0) {
        state.block.CharacterCode = pack.payload[0];
        state.have_code = true;
        if (pack.payload[1] >= 1 && pack.payload[1] < kMaxDiscEntries) state.first_track = pack.payload[1];
      } else if (pack.track == 2) {
        for (unsigned b = 0; b < kCdTextMaxBlocks; ++b) languages[b] = pack.payload[4 + b];
        state.block.HasSizeInfo = true;
      }
      continue;
    }
    good.push_back(pack);
  }

  // Text in a block without its size information: the packs' own flag tells
  // double-byte text; single-byte text is taken as ISO 8859-1.
  for (BlockState& state : states) {
    if (!state.have_code) state.block.CharacterCode = state.double_byte_flag ? kCdTextMsJis : kCdTextLatin1;
    state.block.HasSizeInfo = state.block.HasSizeInfo && state.have_code;
  }

  // The first track is the disc's: a block that lost its size information
  // takes another block's.
  unsigned disc_first_track = 0;
  for (const BlockState& state : states)
    if (disc_first_track == 0) disc_first_track = state.first_track;

  constexpr unsigned kFields = static_cast<unsigned>(TCdTextField::Count);
  std::vector<FieldStream> streams;
  streams.reserve(kCdTextMaxBlocks * kFields);
  for (unsigned b = 0; b < kCdTextMaxBlocks; ++b)
    for (unsigned f = 0; f < kFields; ++f)
      streams.emplace_back(states[b].block, static_cast<TCdTextField>(f),
                           states[b].first_track != 0 ? states[b].first_track : disc_first_track);
  for (const Pack& pack : good) {
    TCdTextField field = FieldOfType(pack.type);
    if (field == TCdTextField::Count) continue;
    BlockState& state = states[pack.Block()];
    state.seen = true;
    // ISRC and UPC/EAN are single-byte whatever the block's code.
    bool double_byte = state.block.DoubleByte() && field != TCdTextField::Code;
    streams[pack.Block() * kFields + static_cast<unsigned>(field)].Feed(pack, double_byte);
  }
  for (FieldStream& stream : streams) stream.Finish();

  std::vector<TCdTextBlock> blocks;
  for (unsigned b = 0; b < kCdTextMaxBlocks; ++b) {
    if (!states[b].seen) continue;
    states[b].block.Number = static_cast<uint8_t>(b);
    states[b].block.Language = languages[b];
    blocks.push_back(std::move(states[b].block));
  }
  return blocks;
}

const TCdTextBlock* ChooseCdTextBlock(const std::vector<TCdTextBlock>& blocks, uint8_t language) {
  if (blocks.empty()) return nullptr;
  if (language != 0)
    for (const TCdTextBlock& block : blocks)
      if (block.Language == language) return &block;
  return &blocks.front();
}

std::string CdTextUtf8(const std::string& text, uint8_t character_code, TMsJisDecoder ms_jis) {
  if (character_code == kCdTextLatin1) return Utf8FromLatin1(text);
  if (character_code == kCdTextMsJis) return ValidUtf8(ms_jis(text));
  return Utf8FromAscii(text);  // an unknown code: only its ASCII can be trusted
}

TDiscNames CdTextNames(const TCdTextBlock& block, unsigned first_track, unsigned last_track,
                       TCdTextConverter convert) {
  TDiscNames names;
  // A CR or LF would split the name's cdplayer.ini line; control bytes are
  // never part of a UTF-8 character, so dropping them after the conversion
  // leaves every character whole. Names are bounded as every source's are.
  auto text = [&](TCdTextField field, unsigned track) {
    return StoredName(convert(block.Of(field, track), block.CharacterCode));
  };
  auto composer = [&](unsigned track) {
    bool has_composer = !block.Of(TCdTextField::Composer, track).empty();
    return text(has_composer ? TCdTextField::Composer : TCdTextField::Songwriter, track);
  };
  // ISRC and UPC/EAN are ASCII whatever the block's code.
  auto code = [&](unsigned track) { return DropControlCharacters(Utf8FromAscii(block.Of(TCdTextField::Code, track))); };
  names.Album = text(TCdTextField::Title, 0);
  names.Artist = text(TCdTextField::Performer, 0);
  names.TrackComposers[0] = composer(0);
  names.Catalogue = code(0);
  bool any_title = false;
  unsigned last = last_track < kMaxDiscEntries ? last_track : kMaxDiscEntries - 1;
  const std::string& disc_performer = block.Of(TCdTextField::Performer, 0);
  for (unsigned t = first_track > 0 ? first_track : 1; t <= last; ++t) {
    names.TrackTitles[t] = text(TCdTextField::Title, t);
    const std::string& performer = block.Of(TCdTextField::Performer, t);
    if (performer != disc_performer) names.TrackArtists[t] = text(TCdTextField::Performer, t);
    names.TrackComposers[t] = composer(t);
    names.TrackIsrcs[t] = code(t);
    any_title = any_title || !block.Of(TCdTextField::Title, t).empty();
  }
  // Without a single track title the disc is not named here: every track
  // would read "Performer - ", where another source or "CD Track n" says more.
  names.Valid = any_title;
  return names;
}

uint8_t CdTextLanguageOfPrimaryLanguage(unsigned primary_language) {
  // Windows primary language ids and the EBU codes of the same languages.
  static const struct {
    uint16_t windows;
    uint8_t ebu;
  } kLanguages[] = {
      {0x01, 0x7F}, {0x02, 0x77}, {0x04, 0x75}, {0x05, 0x06}, {0x06, 0x07}, {0x07, 0x08}, {0x08, 0x70},
      {0x09, 0x09}, {0x0A, 0x0A}, {0x0B, 0x27}, {0x0C, 0x0F}, {0x0D, 0x6C}, {0x0E, 0x1B}, {0x0F, 0x14},
      {0x10, 0x15}, {0x11, 0x69}, {0x12, 0x65}, {0x13, 0x1D}, {0x14, 0x1E}, {0x15, 0x20}, {0x16, 0x21},
      {0x18, 0x22}, {0x19, 0x56}, {0x1B, 0x25}, {0x1D, 0x28}, {0x1F, 0x29}, {0x22, 0x49}, {0x24, 0x26},
  };
  for (const auto& entry : kLanguages)
    if (entry.windows == primary_language) return entry.ebu;
  return 0;
}
