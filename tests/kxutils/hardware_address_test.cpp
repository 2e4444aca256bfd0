// The hardware-address text of an adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/hardware_address.h"

TEST(HardwareAddress, EveryByteAsTwoUpperCaseDigitsAndAColon) {
  const std::vector<std::pair<std::vector<unsigned char>, std::string>> cases = {
      {{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, "00:1A:2B:3C:4D:5E:"},
      {{}, ""},
      {{0xff}, "FF:"},
      {{0x0f, 0xf0, 0x00, 0x01, 0x10, 0x99, 0xab, 0xcd}, "0F:F0:00:01:10:99:AB:CD:"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(hardwareAddressText(bytes.data(), bytes.size()), text);
}
