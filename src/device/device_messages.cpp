/*
 * Composes error texts by putting a fixed line or the ASPI status before the sense description,
 * with CR LF between them and a closing period.
 */
#include "device/device_messages.h"

#include "device/error_texts.h"

namespace {

// SenseText gets these sizes as its read limit, so each must match the sense area its callers
// pass.
constexpr size_t kSptiSenseBytes = 32;
constexpr size_t kAspiSenseBytes = 16;

}  // namespace

std::string SptiUnsupportedMessage(const uint8_t* sense) {
  return "Your device or driver does not support SPTI RAW_READ command.\r\n" +
         SenseText(sense, kSptiSenseBytes) + ".";
}

std::string SptiErrorMessage(const uint8_t* sense) {
  return "SPTI error.\r\n" + SenseText(sense, kSptiSenseBytes) + ".";
}

std::string AspiErrorMessage(uint8_t status, const uint8_t* sense) {
  return AspiStatusText(status) + "\r\n" + SenseText(sense, kAspiSenseBytes) + ".";
}

std::string AspiUnsupportedMessage(const uint8_t* sense) {
  return "Your device or driver does not support ASPI RAW_READ command.\r\n" +
         SenseText(sense, kAspiSenseBytes) + ".";
}
