/*
 * Converts between Java's modified UTF-8, UTF-16 and standard UTF-8. decodeModifiedUtf8 matches
 * each sequence by its lead byte and continuation bytes, using appendCodePoint to split code
 * points above 0xFFFF into surrogate pairs. encodeModifiedUtf8 encodes each UTF-16 unit on its
 * own, while encodeUtf8 first joins valid surrogate pairs into one code point.
 */
#include "modified_utf8.h"

namespace jnihost {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
    return;
  }
  // For example, 0x1F600 becomes 0xF600, giving high unit 0xD800 + 0x3D = 0xD83D and low unit
  // 0xDC00 + 0x200 = 0xDE00.
  cp -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

} // namespace

std::u16string decodeModifiedUtf8(const char* bytes) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  while (*p) {
    const unsigned char c = p[0];
    if (c < 0x80) {
      out.push_back(c);
      p += 1;
    } else if ((c & 0xE0) == 0xC0 && continuation(p[1])) {
      out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F)));
      p += 2;
    } else if ((c & 0xF0) == 0xE0 && continuation(p[1]) && continuation(p[2])) {
      out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
      p += 3;
    } else if ((c & 0xF8) == 0xF0 && continuation(p[1]) && continuation(p[2]) && continuation(p[3])) {
      appendCodePoint(out, (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                               (p[3] & 0x3F));
      p += 4;
    } else {
      out.push_back(c);
      p += 1;
    }
  }
  return out;
}

std::string encodeModifiedUtf8(const char16_t* chars, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t c = chars[i];
    // NUL is excluded here so that it falls to the two-byte branch and is written as C0 80,
    // keeping the output free of zero bytes.
    if (c != 0 && c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Surrogates are encoded one unit at a time, so 0xD83D becomes ED A0 BD.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string encodeUtf8(const std::u16string& chars) {
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t cp = chars[i];
    // A lone or reversed surrogate fails this test and is written as its own three-byte sequence.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < chars.size() && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000) {
      // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

} // namespace jnihost
