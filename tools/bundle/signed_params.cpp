/*
 * Places the Params area inside an Authenticode-signed PE file without changing the bytes the
 * signature covers. It finds the certificate table through the optional header's security data
 * directory and requires that table to be one PKCS #7 WIN_CERTIFICATE ending the file. It reads
 * the DER just deep enough to reach the first SignerInfo and replaces that signer's
 * unauthenticated attributes with a fixed-size attribute carrying the area. Every enclosing length
 * is re-encoded. DER is walked as Element offsets into one string, each bounded by its parent's
 * end. Finally the table size, the entry length and the PE checksum are rewritten.
 */
#include "bundle/signed_params.h"

#include <cstdint>

#include "bundle/bundle_writer.h"

namespace {

// This is where the DOS header stores the file offset of the PE signature.
constexpr size_t kPeHeaderPointerOffset = 0x3C;
constexpr size_t kOptionalHeaderOffset = 24; // "PE\0\0" and the file header
constexpr size_t kChecksumOffset = 64;       // into the optional header, both widths
constexpr int kSecurityDirectory = 4;
constexpr size_t kWinCertificateHeader = 8;
constexpr uint16_t kWinCertRevision2 = 0x0200;
constexpr uint16_t kWinCertTypePkcsSignedData = 0x0002;

// Little-endian: bytes 34 12 read with bytes=2 give 0x1234.
uint32_t readLe(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

void writeLe(std::string& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// The PE image checksum: 16-bit one's-complement-style sum of the file with the field itself as 0,
// plus the file length.
uint32_t peChecksum(const std::string& b, size_t checksumAt) {
  uint64_t sum = 0;
  for (size_t i = 0; i < b.size(); i += 2) {
    // Skipping the checksum field's two 16-bit words counts them as zero, so the old checksum does
    // not affect the new one.
    if (i == checksumAt || i == checksumAt + 2) continue;
    uint32_t word = static_cast<uint8_t>(b[i]);
    // In an odd-length file the last byte is the low half of the final word.
    if (i + 1 < b.size()) word |= static_cast<uint32_t>(static_cast<uint8_t>(b[i + 1])) << 8;
    sum += word;
    // The carry is folded back each step: 0x12345 becomes 0x2345 + 0x1 = 0x2346.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The file length is part of the result, so the checksum must be computed after the file reaches
  // its final size.
  return static_cast<uint32_t>(sum) + static_cast<uint32_t>(b.size());
}

// One DER element: tag byte, where its content starts and where the element ends.
struct Element {
  uint8_t tag = 0;
  size_t start = 0;
  size_t content = 0;
  size_t end = 0;
};

bool readElement(const std::string& der, size_t at, size_t limit, Element& e) {
  // Two bytes are the least an element can have: the tag and a short-form length.
  if (at + 2 > limit) return false;
  e.tag = static_cast<uint8_t>(der[at]);
  if ((e.tag & 0x1F) == 0x1F) return false; // high tag numbers appear nowhere on this path
  const uint8_t first = static_cast<uint8_t>(der[at + 1]);
  size_t length = first;
  size_t header = 2;
  if (first & 0x80) {
    const size_t count = first & 0x7F;
    // Count 0 is the indefinite form, which DER does not allow. More than four length bytes is
    // refused, keeping the length within 32 bits.
    if (count == 0 || count > 4 || at + 2 + count > limit) return false;
    length = 0;
    // For 30 82 01 00, count is 2, length is 0x0100 = 256, header is 4, and end is at + 260.
    for (size_t i = 0; i < count; ++i) length = length << 8 | static_cast<uint8_t>(der[at + 2 + i]);
    header += count;
  }
  e.start = at;
  e.content = at + header;
  e.end = e.content + length;
  // The second test catches a length large enough to wrap the size_t addition.
  return e.end <= limit && e.end >= e.content;
}

bool readChildren(const std::string& der, const Element& parent, std::vector<Element>& children) {
  children.clear();
  // Children must tile the parent exactly; one that overruns parent.end fails the whole read.
  for (size_t at = parent.content; at < parent.end;) {
    Element child;
    if (!readElement(der, at, parent.end, child)) return false;
    children.push_back(child);
    at = child.end;
  }
  return true;
}

std::string raw(const std::string& der, const Element& e) { return der.substr(e.start, e.end - e.start); }
std::string raw(const std::string& der, size_t from, size_t to) { return der.substr(from, to - from); }

std::string definiteLength(size_t n) {
  // For example, 0x7F is one byte, and 300 gives 82 01 2C.
  if (n < 0x80) return std::string(1, static_cast<char>(n));
  std::string bytes;
  for (; n > 0; n >>= 8) bytes.insert(bytes.begin(), static_cast<char>(n & 0xFF));
  return static_cast<char>(0x80 | bytes.size()) + bytes;
}

std::string element(uint8_t tag, const std::string& content) {
  return static_cast<char>(tag) + definiteLength(content.size()) + content;
}

// The launcher's reader expects every length of its attribute in three long-form bytes.
std::string longFormElement(uint8_t tag, const std::string& content) {
  // The length is always 0x83 plus three big-endian bytes: 204928 = 0x032080 encodes as 83 03 20
  // 80.
  std::string length = "\x83" + std::string(3, '\0');
  for (int i = 0; i < 3; ++i) length[static_cast<size_t>(3 - i)] = static_cast<char>(content.size() >> (8 * i) & 0xFF);
  return static_cast<char>(tag) + length + content;
}

const std::string kParamsAttributeOid(6, '\0');

std::string paramsAttribute(const std::string& area) {
  std::string value = area;
  // Padding makes the value exactly kSignedParamsBytes long; the caller has checked that the area
  // fits, so the attribute's size is the same for any params.
  for (size_t i = 0; value.size() < kSignedParamsBytes; ++i) value += static_cast<char>(i & 0xFF);
  const std::string wrapped = longFormElement(0xA0, longFormElement(0x80, value));
  // This builds Attribute ::= SEQUENCE { type OID, values SET { [0] { [0] value } } }.
  return longFormElement(0x30, longFormElement(0x06, kParamsAttributeOid) + longFormElement(0x31, wrapped));
}

bool isParamsAttribute(const std::string& der, const Element& attribute) {
  std::vector<Element> parts;
  if (!readChildren(der, attribute, parts) || parts.empty() || parts[0].tag != 0x06) return false;
  // Only the OID's content bytes are compared, not its header.
  return raw(der, parts[0].content, parts[0].end) == kParamsAttributeOid;
}

// The first SignerInfo with its unauthenticated attributes replaced: every attribute it had except
// a Params attribute, then the new one.
bool rebuildSignerInfo(const std::string& der, const Element& signer, const std::string& attribute, std::string& out) {
  std::vector<Element> fields;
  // A SignerInfo has at least version, sid, digest algorithm, signature algorithm and signature,
  // so fewer than five fields are refused.
  if (!readChildren(der, signer, fields) || fields.size() < 5) return false;
  std::string content;
  std::string unauthenticated;
  for (const Element& f : fields) {
    // Every field except [1] is copied verbatim in order, including the signed attributes [0], so
    // the signature over them still verifies.
    if (f.tag != 0xA1) {
      content += raw(der, f);
      continue;
    }
    std::vector<Element> attributes;
    if (!readChildren(der, f, attributes)) return false;
    for (const Element& a : attributes) {
      // An attribute that is not a SEQUENCE cannot be checked for the Params OID, so the signer is
      // refused.
      if (a.tag != 0x30) return false;
      if (!isParamsAttribute(der, a)) unauthenticated += raw(der, a);
    }
  }
  // The new [1] goes last, after the signature, and it is created if the signer had none; the new
  // length is re-encoded from scratch.
  out = element(0x30, content + element(0xA1, unauthenticated + attribute));
  return true;
}

// ContentInfo { signedData OID, [0] SignedData { ..., signerInfos SET { SignerInfo, ... } } } with
// the first SignerInfo rebuilt; everything else is kept byte for byte.
bool rebuildSignature(const std::string& der, const std::string& attribute, std::string& out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = std::string("the signature cannot be read: ") + why;
    return false;
  };
  Element contentInfo;
  if (!readElement(der, 0, der.size(), contentInfo) || contentInfo.tag != 0x30) return fail("no ContentInfo");
  std::vector<Element> info;
  if (!readChildren(der, contentInfo, info) || info.size() != 2 || info[1].tag != 0xA0) return fail("no content");
  std::vector<Element> wrapper;
  if (!readChildren(der, info[1], wrapper) || wrapper.size() != 1 || wrapper[0].tag != 0x30)
    return fail("no SignedData");
  std::vector<Element> signedData;
  // The signer set is taken as the last field of SignedData.
  if (!readChildren(der, wrapper[0], signedData) || signedData.empty() || signedData.back().tag != 0x31) {
    return fail("no signer set");
  }
  const Element& signerSet = signedData.back();
  std::vector<Element> signers;
  if (!readChildren(der, signerSet, signers) || signers.empty() || signers[0].tag != 0x30) return fail("no signer");
  std::string signer;
  if (!rebuildSignerInfo(der, signers[0], attribute, signer)) return fail("a signer it does not understand");
  // Signers after the first are kept after the rebuilt one, unchanged.
  const std::string set = element(0x31, signer + raw(der, signers[0].end, signerSet.end));
  // SignedData's fields before the signer set are copied verbatim; only the enclosing lengths are
  // recomputed, because the content size changed.
  const std::string data = element(0x30, raw(der, wrapper[0].content, signerSet.start) + set);
  out = element(0x30, raw(der, info[0]) + element(0xA0, data));
  return true;
}

} // namespace

std::optional<std::string> placeParamsInSignature(const std::string& signedLauncher,
                                                  const std::vector<std::pair<std::string, std::string>>& params,
                                                  std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  const std::optional<std::string> area = paramsArea(params, error);
  if (!area) return std::nullopt;
  // The area must fit within the attribute's value so that padding can bring it up to the fixed
  // size.
  if (area->size() > kSignedParamsBytes) {
    return fail("the Params area takes " + std::to_string(area->size()) + " bytes, more than " +
                std::to_string(kSignedParamsBytes));
  }

  std::string file = signedLauncher;
  // 0x40 bytes are enough for the DOS header up to and including the pointer read at 0x3C.
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return fail("not a program file");
  const size_t pe = readLe(file, kPeHeaderPointerOffset, 4);
  const size_t optional = pe + kOptionalHeaderOffset;
  // file.size() is at least 0x40 here, so the subtraction cannot wrap; the 24 bytes of signature
  // and file header must fit before the "PE\0\0" check.
  if (pe > file.size() - kOptionalHeaderOffset || file.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
    return fail("no PE header");
  }
  // 0x10B is PE32 and 0x20B is PE32+; their data directories start at different offsets.
  const uint32_t magic = optional + 2 <= file.size() ? readLe(file, optional, 2) : 0;
  if (magic != 0x10B && magic != 0x20B) return fail("an optional header of unknown kind");
  // counted is the NumberOfRvaAndSizes field; the security entry is entry 4, at 8 bytes per entry.
  const size_t counted = optional + (magic == 0x10B ? 92 : 108);
  const size_t directory = optional + (magic == 0x10B ? 96 : 112) + 8 * kSecurityDirectory;
  // At least five directories are needed for entry 4 to exist.
  if (directory + 8 > file.size() || readLe(file, counted, 4) <= kSecurityDirectory) return fail("no data directories");

  // The security directory holds a file offset, not an RVA.
  const size_t table = readLe(file, directory, 4);
  const size_t tableSize = readLe(file, directory + 4, 4);
  if (table == 0 || tableSize == 0) return fail("the launcher is not signed");
  // The table must end the file, because it is replaced by truncating and appending.
  if (table + tableSize != file.size() || tableSize < kWinCertificateHeader) {
    return fail("the certificate table is not the end of the file");
  }
  const size_t entryLength = readLe(file, table, 4);
  if (readLe(file, table + 4, 2) != kWinCertRevision2 || readLe(file, table + 6, 2) != kWinCertTypePkcsSignedData ||
      entryLength < kWinCertificateHeader || entryLength > tableSize || ((entryLength + 7) & ~size_t{7}) < tableSize) {
    return fail("the certificate table holds something other than one PKCS #7 signature");
  }

  std::string signature;
  // The DER is taken after the 8-byte header and stops at entryLength, leaving out the old
  // padding.
  const std::string der = file.substr(table + kWinCertificateHeader, entryLength - kWinCertificateHeader);
  if (!rebuildSignature(der, paramsAttribute(*area), signature, error)) return std::nullopt;
  // This pads to a multiple of 8: a 10005-byte signature gets 3 zero bytes.
  signature.append((8 - signature.size() % 8) % 8, '\0');
  const uint32_t newLength = static_cast<uint32_t>(kWinCertificateHeader + signature.size());

  // Keeps the old WIN_CERTIFICATE header, whose length field is rewritten below.
  file.resize(table + kWinCertificateHeader);
  file += signature;
  writeLe(file, table, newLength, 4);
  writeLe(file, directory + 4, newLength, 4);
  // The checksum is computed last, because it covers every other byte, including the two lengths
  // just written.
  writeLe(file, optional + kChecksumOffset, peChecksum(file, optional + kChecksumOffset), 4);
  return file;
}
