// The text form of a network adapter's hardware address.
#pragma once

#include <cstddef>
#include <string>

// "%02X:" per byte, the last included: six bytes give "00:1A:2B:3C:4D:5E:"; no bytes give "".
std::string hardwareAddressText(const unsigned char* bytes, size_t length);
