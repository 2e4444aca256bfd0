/*
 * Builds the property block by appending prefixed name/value entries. appendProperty does the work
 * for both kinds: it writes each entry after the previous one's separating NUL, rewrites the two
 * closing NUL bytes and updates the stored length.
 */
#include "bundle/property_block.h"

#include <cstring>

#include "log/launcher_log.h"

namespace {

bool appendProperty(PropertyBlock& block, const char* prefix, const std::string& name, const std::string& value,
                    size_t keepFree) {
  const size_t length = block.length;
  // block.length points at the first closing NUL, which becomes the separator, and the new entry
  // starts one byte past it. For example, after "a\0b" the length is 3, so the next entry starts
  // at 4.
  const size_t start = length == 0 ? 0 : length + 1;
  // An empty value would put two NULs in a row, which read as the block's end, so it is stored as
  // the single byte 0x04.
  const std::string stored = value.empty() ? std::string(1, '\x04') : value;
  const size_t prefixLength = std::strlen(prefix);
  // prefix, name, NUL, value, and the two NUL bytes that end the block
  const size_t needed = prefixLength + name.size() + 1 + stored.size() + 2;
  // For example, prefix 7 + name 8 + 1 + value 1 + 2 = 19 bytes needed. keepFree is added on top
  // so that dynamic entries leave room for the static ones.
  if (start + needed + keepFree > block.bytes.size()) {
    logMessage("[DynProps] No room for property %s%s in the property block\n", prefix, name.c_str());
    return false;
  }
  char* out = block.bytes.data() + start;
  std::memcpy(out, prefix, prefixLength);
  out += prefixLength;
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  *out++ = '\0';
  std::memcpy(out, stored.data(), stored.size());
  out += stored.size();
  out[0] = '\0';
  out[1] = '\0';
  // length now points at the first of the two closing NULs just written.
  block.length = static_cast<size_t>(out - block.bytes.data());
  return true;
}

} // namespace

PropertyBlock makePropertyBlock(size_t capacity) { return PropertyBlock{std::vector<char>(capacity, '\0')}; }

size_t propertyBlockLength(const PropertyBlock& block) { return block.length; }

bool appendStaticProperty(PropertyBlock& block, const std::string& name, const std::string& value) {
  return appendProperty(block, "kxstat_", name, value, 0);
}

bool appendDynamicProperty(PropertyBlock& block, const std::string& name, const std::string& value, size_t keepFree) {
  return appendProperty(block, "kxdyna_", name, value, keepFree);
}
