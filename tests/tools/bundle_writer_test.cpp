// The bundle writer: the layout it writes, read back by the launcher's own readers, and what it refuses.
#include <gtest/gtest.h>

#include "bundle/bundle_markers.h"
#include "bundle/bundle_writer.h"
#include "bundle/signed_params.h"

namespace {

using namespace std::string_literals;

TEST(BundleWriter, WritesTailThenParamsAfterTheLauncher) {
  BundleContents c;
  c.tailFields = {{"app_name", "App"}, {"skip_system_jre", "1"}};
  c.entries = {"E1", "E2"};
  c.params = {{"a", "1"}, {"b", ""}};
  std::string error;
  const auto bundle = buildBundle("MZ-launcher", c, &error);
  ASSERT_TRUE(bundle) << error;
  // After the launcher come the tail marker, the tail field values, the entries as they are, then
  // the params marker and a count field ("2") followed by each name and value, each ending in NUL;
  // an empty value is a lone NUL.
  EXPECT_EQ(*bundle, "MZ-launcher"s + tailMarker() + "App" + std::string(11, '\0') + "1\0"s + "E1E2" + paramsMarker() +
                         "2\0a\0"
                         "1\0b\0\0"s);
}

TEST(BundleWriter, RefusesOverlongValuesAndNulBytes) {
  struct Case {
    const char* what;
    BundleContents contents;
  };
  // Limits sit one past what is accepted: app_name takes 1023 characters but not 1024, a name 1023
  // but not 1024, a value 199999 but not 200000; "11" is too long for skip_system_jre.
  const Case cases[] = {
      {"tail field over capacity", {{{"skip_system_jre", "11"}}, {}, {}}},
      {"tail field at capacity", {{{"app_name", std::string(1024, 'a')}}, {}, {}}},
      {"unknown tail field", {{{"app_nam", "x"}}, {}, {}}},
      {"NUL in a tail field", {{{"app_name", "a\0b"s}}, {}, {}}},
      {"NUL in a name", {{}, {}, {{"a\0b"s, "x"}}}},
      {"name over capacity", {{}, {}, {{std::string(1024, 'n'), "x"}}}},
      {"value over capacity", {{}, {}, {{"n", std::string(200000, 'v')}}}},
  };
  for (const Case& c : cases) {
    std::string error;
    // Each refusal must return no bundle and also fill in the error text.
    EXPECT_FALSE(buildBundle("L", c.contents, &error).has_value()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // The largest accepted sizes together must still build, and with a null error pointer.
  BundleContents largest;
  largest.tailFields = {{"app_name", std::string(1023, 'a')}, {"kxsig_public_key", std::string(8191, 'f')}};
  largest.params = {{std::string(1023, 'n'), std::string(199999, 'v')}};
  EXPECT_TRUE(buildBundle("L", largest, nullptr).has_value());
}

// A PE32 file of headers only, with a certificate table at its end holding the given PKCS #7 bytes
// (or none).
std::string peWithCertificateTable(const std::string& pkcs7) {
  // Offset 0x3C holds e_lfanew, pointing at the "PE\0\0" signature at 0x40, followed by the
  // 20-byte COFF header and a 224-byte PE32 optional header.
  std::string file(0x40, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  file[0x3C] = 0x40;
  file += "PE\0\0"s + std::string(20, '\0');
  std::string optional(224, '\0');
  // Bytes 0x0B, 0x01 make the optional header magic 0x10B, which marks a PE32 file.
  optional[0] = 0x0B;
  optional[1] = 0x01;
  optional[92] = 16; // data directories
  file += optional;
  // Headers are padded to 0x200, which is where the certificate table starts when one is added.
  file.resize(0x200, '\0');
  if (pkcs7.empty()) return file;
  const size_t table = file.size();
  // WIN_CERTIFICATE header: a 4-byte length filled in below, revision 0x0200 and certificate type
  // 0x0002, both little-endian, then the PKCS #7 bytes.
  std::string entry = "\0\0\0\0\x00\x02\x02\x00"s + pkcs7;
  // Rounds the entry up to a multiple of 8 bytes, e.g. 8 + 38 = 46 becomes 48.
  entry.resize((entry.size() + 7) / 8 * 8, '\0');
  for (int i = 0; i < 4; ++i) {
    entry[static_cast<size_t>(i)] = static_cast<char>(entry.size() >> (8 * i));
    // The data directories start 96 bytes into the optional header, and the certificate table is
    // the fifth of them (8 bytes each), so its file offset lies at +32 and its size at +36, both
    // little-endian.
    file[0x40 + 24 + 96 + 32 + static_cast<size_t>(i)] = static_cast<char>(table >> (8 * i));
    file[0x40 + 24 + 96 + 36 + static_cast<size_t>(i)] = static_cast<char>(entry.size() >> (8 * i));
  }
  return file + entry;
}

// ContentInfo { OID, [0] { SignedData { version, digests, content, signers { SignerInfo } } } } with
// the smallest SignerInfo: version, issuer, digest algorithm, signature algorithm, signature.
const std::string kTinySignature = "\x30\x24\x06\x03\x2A\x03\x04\xA0\x1D\x30\x1B\x02\x01\x01\x31\x00\x30\x00"
                                   "\x31\x12\x30\x10\x02\x01\x01\x30\x00\x30\x00\x30\x00\x04\x05"
                                   "sig!!"s;

// Reads four bytes at "at" as a little-endian 32-bit number, e.g. 00 02 00 00 gives 0x200.
uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

TEST(SignedParams, AttributeLayoutAndSizesInTheHeaders) {
  const std::string file = peWithCertificateTable(kTinySignature);
  std::string error;
  const auto first = placeParamsInSignature(file, {{"jre_name", "A"}, {"e", ""}}, &error);
  ASSERT_TRUE(first) << error;
  const size_t table = 0x200;
  const size_t checksum = 0x40 + 24 + 64;
  const size_t tableSize = 0x40 + 24 + 96 + 36;
  std::string headers = first->substr(0, table);
  // Copies the original checksum and table-size fields back, so any other change before the table
  // still shows up in the comparison.
  for (const size_t field : {checksum, tableSize}) headers.replace(field, 4, file, field, 4);
  EXPECT_EQ(headers, file.substr(0, table)) << "only the checksum and the table's size change before the table";
  const uint32_t size = le32(*first, tableSize);
  EXPECT_EQ(size, first->size() - table);
  // The table's size in the directory must equal the first WIN_CERTIFICATE length field, and both
  // must cover the file up to its end.
  EXPECT_EQ(le32(*first, table), size);
  EXPECT_EQ(size % 8, 0u);
  // The params area as it should appear: the marker, the count "2", then NUL-terminated names and
  // values.
  const std::string area = paramsMarker() + "2\0jre_name\0A\0e\0\0"s;
  const std::string head = "\x06\x83\x00\x00\x06"s + std::string(6, '\0') +
                           "\x31\x83\x03\x20\x8A\xA0\x83\x03\x20\x85"
                           "\x80\x83\x03\x20\x80"s;
  const size_t at = first->find(head + area);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(first->substr(at - 5, 5), "\x30\x83\x03\x20\x9A"s);
  EXPECT_EQ(first->substr(at + head.size() + area.size(), 4), "\x00\x01\x02\x03"s);
  EXPECT_EQ(static_cast<uint8_t>((*first)[at + head.size() + area.size() + 256 + 5]), 5u);
  EXPECT_EQ(first->substr(at - 10, 5), "\xA1\x83\x03\x20\x9F"s) << "unauthenticated attributes of the signer";

  const auto second = placeParamsInSignature(*first, {{"jre_name", "B"}}, &error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->size(), first->size()) << "the earlier attribute is replaced, not kept";
  // No area with a count of 2 remains, so the first placement is gone entirely.
  EXPECT_EQ(second->find(paramsMarker() + "2\0"s), std::string::npos);
  EXPECT_NE(second->find(paramsMarker() + "1\0jre_name\0B\0"s), std::string::npos);
}

TEST(SignedParams, RefusesWhatItCannotPlace) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::pair<std::string, std::string>> params;
  };
  std::string damaged = peWithCertificateTable(kTinySignature);
  // Offset 8 skips the WIN_CERTIFICATE header, and +1 reaches the length byte after ContentInfo's
  // SEQUENCE tag.
  damaged[0x200 + 8 + 1] = 0x7F; // ContentInfo longer than the table
  const Case cases[] = {
      {"not a program", "launcher", {}},
      {"an unsigned launcher", peWithCertificateTable(""), {}},
      {"data after the certificate table", peWithCertificateTable(kTinySignature) + "x", {}},
      {"a signature it cannot read", damaged, {}},
      {"an area over the attribute's bytes",
       peWithCertificateTable(kTinySignature),
       {{"a", std::string(199999, 'a')}, {"b", std::string(5000, 'b')}}},
      {"a value over its capacity", peWithCertificateTable(kTinySignature), {{"a", std::string(200000, 'a')}}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(placeParamsInSignature(c.file, c.params, &error).has_value()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

} // namespace
