/*
 * Turns CD-Text packs into a disc's names: they are decoded into blocks, one block is chosen by
 * the user's Windows language, and its text is converted to UTF-8. ReadCdTextNames first gets the
 * packs from the drive, then takes the same path.
 */
#include "metadata/cd_text/win32/cd_text_names.h"

#include <windows.h>

#include "common/win32/ansi_text.h"
#include "disc/win32/disc_cd_text.h"
#include "metadata/cd_text/cd_text.h"

namespace {

constexpr unsigned kMsJisCodePage = 932;

std::string Utf8OfMsJis(const std::string& text) { return Utf8FromCodePage(text, kMsJisCodePage); }

std::string Utf8OfBlockText(const std::string& text, uint8_t character_code) {
  return CdTextUtf8(text, character_code, Utf8OfMsJis);
}

}  // namespace

TDiscNames CdTextDiscNames(const std::vector<uint8_t>& packs, unsigned first_track, unsigned last_track) {
  std::vector<TCdTextBlock> blocks = DecodeCdText(packs.data(), packs.size());
  // A language missing from the table gives 0, which leaves the choice to the first block.
  uint8_t language = CdTextLanguageOfPrimaryLanguage(PRIMARYLANGID(GetUserDefaultLangID()));
  const TCdTextBlock* block = ChooseCdTextBlock(blocks, language);
  if (!block) return TDiscNames();
  return CdTextNames(*block, first_track, last_track, Utf8OfBlockText);
}

TDiscNames ReadCdTextNames(const TDiscAccess& access, TDriveOutcome& outcome) {
  outcome = TDriveOutcome{};
  if (!access.Ops) return TDiscNames();
  std::vector<uint8_t> packs;
  if (!ReadDiscCdText(*access.Ops, access.Address, packs, outcome)) return TDiscNames();
  return CdTextDiscNames(packs, access.FirstTrack, access.LastTrack);
}
