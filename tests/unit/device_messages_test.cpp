/*
 * Composes the messages for failed reads from one sense block and checks their exact wording,
 * including the line break between the two parts.
 */
#include "device/device_messages.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceMessages, ComposeTheDriveAndTransportTexts) {
  uint8_t sense[32] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00};
  EXPECT_EQ(SptiUnsupportedMessage(sense),
            "Your device or driver does not support SPTI RAW_READ command.\r\n"
            "Sense key: 0x5 (Illegal request) Sense code: 0x24 0x0 (Invalid field in cdb).");
  EXPECT_EQ(AspiUnsupportedMessage(sense),
            "Your device or driver does not support ASPI RAW_READ command.\r\n"
            "Sense key: 0x5 (Illegal request) Sense code: 0x24 0x0 (Invalid field in cdb).");
  // The same block is changed in place: byte 2 holds the sense key, bytes 12 and 13 the code pair,
  // which turns an illegal request into a medium error.
  sense[2] = 0x03;
  sense[12] = 0x11;
  sense[13] = 0x05;
  EXPECT_EQ(SptiErrorMessage(sense),
            "SPTI error.\r\nSense key: 0x3 (Medium error) Sense code: 0x11 0x5 (L-ec uncorrectable error).");
  EXPECT_EQ(AspiErrorMessage(0x82, sense),
            "ASPI error: 0x82 (SCSI device not installed)\r\n"
            "Sense key: 0x3 (Medium error) Sense code: 0x11 0x5 (L-ec uncorrectable error).");
}

}  // namespace
