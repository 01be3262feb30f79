#include "metadata/cd_text/win32/cd_text_names.h"

#include <windows.h>

#include "common/win32/ansi_text.h"
#include "metadata/cd_text/cd_text.h"

namespace {

std::string AnsiOfBlockText(const std::string& text, uint8_t character_code, size_t max_bytes) {
  TSourceCharset from = TSourceCharset::Ascii;  // an unknown code: only its ASCII can be trusted
  if (character_code == kCdTextLatin1) from = TSourceCharset::Latin1;
  if (character_code == kCdTextMsJis) from = TSourceCharset::ShiftJis;
  return ToAnsiText(text, from, max_bytes);
}

}  // namespace

TDiscNames CdTextDiscNames(const std::vector<uint8_t>& packs, unsigned first_track, unsigned last_track) {
  std::vector<TCdTextBlock> blocks = DecodeCdText(packs.data(), packs.size());
  uint8_t language = CdTextLanguageOfPrimaryLanguage(PRIMARYLANGID(GetUserDefaultLangID()));
  const TCdTextBlock* block = ChooseCdTextBlock(blocks, language);
  if (!block) return TDiscNames();
  return CdTextNames(*block, first_track, last_track, AnsiOfBlockText);
}
