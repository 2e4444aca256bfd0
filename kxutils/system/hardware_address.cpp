/*
 * Turns each byte into two uppercase hex digits and a colon, building the string in one reserved
 * allocation.
 */
#include "system/hardware_address.h"

std::string hardwareAddressText(const unsigned char* bytes, size_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(length * 3);
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
    text += ':';
  }
  return text;
}
