/*
 * Builds archive bytes for the launcher as NUL-terminated text fields with raw file content,
 * computes the 64-byte mixed digest (SHA-256 followed by Keccak-256, either in one pass or piece
 * by piece) and signs it with LibTomCrypt RSA-PSS. Key generation, import and signing first call
 * prepareLibrary, which selects LibTomMath as the math provider and registers the sprng generator
 * once, and registers the archive hashes so that signDigest can find the "mixed" hash by name. The
 * compression helpers forward to lzmaCompress with a format and preset.
 */
#include "tools/archive/archive_writer.h"

#include <mutex>
#include <stdexcept>

#include "signature/archive_hashes.h"
#include "signature/keccak.h"
#include "tools/archive/lzma_writer.h"

namespace {

// Every field ends in one NUL, so an empty text gives a lone NUL, which is the end record.
void addField(ArchiveText& archive, const std::string& text) {
  archive.bytes += text;
  archive.bytes.push_back('\0');
}

// The global setup runs once across threads; registerArchiveHashes runs on every call, outside the
// once block.
void prepareLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    ltc_mp = ltm_desc;
    register_prng(&sprng_desc);
  });
  registerArchiveHashes();
}

} // namespace

void addFolderEntry(ArchiveText& archive, const std::string& name) {
  addField(archive, "1");
  addField(archive, name);
}

// Writes the type number, the name, the decimal length and then the content with no terminator,
// e.g. "a" holding "hi" gives "0\0a\0" "2\0hi".
void addFileEntry(ArchiveText& archive, const std::string& name, const std::string& content, EntryType type) {
  addField(archive, std::to_string(static_cast<int>(type)));
  addField(archive, name);
  addField(archive, std::to_string(content.size()));
  archive.bytes += content;
}

void addRawBytes(ArchiveText& archive, const std::string& bytes) { archive.bytes += bytes; }

std::string withEndRecord(const ArchiveText& archive) { return archive.bytes + std::string(1, '\0'); }

void mixedDigestStart(MixedDigest& digest) {
  sha256_init(&digest.sha256);
  kx::keccak_init(&digest.keccak);
}

void mixedDigestAdd(MixedDigest& digest, const void* bytes, size_t length) {
  sha256_process(&digest.sha256, static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(length));
  // keccak_update takes its length in bits, hence eight times the byte count.
  kx::keccak_update(&digest.keccak, static_cast<const uint8_t*>(bytes), 8ULL * length);
}

std::vector<uint8_t> mixedDigestEnd(MixedDigest& digest) {
  std::vector<uint8_t> out(kMixedDigestBytes);
  sha256_done(&digest.sha256, out.data());
  // The first 32 bytes hold SHA-256 and the next 32 hold Keccak-256; the digest's states are
  // finished here and must be started again before any reuse.
  kx::keccak_final(&digest.keccak, out.data() + 32, 32);
  return out;
}

std::vector<uint8_t> mixedDigestOf(const std::string& bytes, SecondHalf second) {
  if (second == SecondHalf::kKeccak256) {
    MixedDigest digest;
    mixedDigestStart(digest);
    mixedDigestAdd(digest, bytes.data(), bytes.size());
    return mixedDigestEnd(digest);
  }
  // The FIPS 202 branch computes both halves in one pass with LibTomCrypt's sha3_256, whose
  // padding differs from Keccak's, so only the second half differs from the other branch.
  std::vector<uint8_t> digest(kMixedDigestBytes);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  hash_state sha;
  sha256_init(&sha);
  sha256_process(&sha, data, bytes.size());
  sha256_done(&sha, digest.data());
  hash_state sha3;
  ::sha3_256_init(&sha3);
  sha3_process(&sha3, data, bytes.size());
  sha3_done(&sha3, digest.data() + 32);
  return digest;
}

SigningKey::~SigningKey() {
  // Frees the key only when one was made or imported; copying is deleted, so each key is freed
  // once.
  if (loaded) rsa_free(&key);
}

bool generateSigningKey(SigningKey& key, int bits) {
  prepareLibrary();
  if (key.loaded) rsa_free(&key.key);
  // rsa_make_key takes the size in bytes, so 2048 bits becomes 256; any earlier key is freed
  // first.
  key.loaded = rsa_make_key(nullptr, find_prng("sprng"), bits / 8, 65537, &key.key) == CRYPT_OK;
  return key.loaded;
}

bool importSigningKey(SigningKey& key, const std::vector<uint8_t>& der) {
  prepareLibrary();
  if (key.loaded) rsa_free(&key.key);
  // A DER that imports as a public key alone leaves loaded false, so only private keys are
  // accepted.
  key.loaded = rsa_import(der.data(), static_cast<unsigned long>(der.size()), &key.key) == CRYPT_OK &&
               key.key.type == PK_PRIVATE;
  return key.loaded;
}

static std::vector<uint8_t> exportKey(const SigningKey& key, int type) {
  // The 8192-byte buffer is cut to the length rsa_export reports; on failure the result is empty.
  std::vector<uint8_t> out(8192);
  unsigned long length = static_cast<unsigned long>(out.size());
  if (rsa_export(out.data(), &length, type, const_cast<rsa_key*>(&key.key)) != CRYPT_OK) return {};
  out.resize(length);
  return out;
}

std::vector<uint8_t> exportPrivateKeyDer(const SigningKey& key) { return exportKey(key, PK_PRIVATE); }
std::vector<uint8_t> exportPublicKeyDer(const SigningKey& key) { return exportKey(key, PK_PUBLIC | PK_STD); }

std::string toHexText(const std::vector<uint8_t>& bytes) {
  // Uppercase, high nibble first: byte 0xA5 gives "A5".
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

std::vector<uint8_t> fromHexText(const std::string& text) {
  std::vector<uint8_t> out;
  // Reads two characters at a time in base 16, so a trailing odd character is dropped: "A5F" gives
  // {0xA5}.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<uint8_t> signDigest(const SigningKey& key, const std::vector<uint8_t>& digest) {
  prepareLibrary();
  std::vector<uint8_t> signature(1024);
  unsigned long length = static_cast<unsigned long>(signature.size());
  // PSS uses the "mixed" hash registered by prepareLibrary, with a salt of 64 bytes; the 1024-byte
  // buffer is cut to the signature's actual length.
  const int result = rsa_sign_hash_ex(digest.data(), static_cast<unsigned long>(digest.size()), signature.data(),
                                      &length, LTC_PKCS_1_PSS, nullptr, find_prng("sprng"), find_hash("mixed"), 64,
                                      const_cast<rsa_key*>(&key.key));
  if (result != CRYPT_OK) throw std::runtime_error(std::string("signing failed: ") + error_to_string(result));
  signature.resize(length);
  return signature;
}

std::string signatureBlock(const std::string& marker, const std::string& hex) {
  ArchiveText block;
  // Five NUL-terminated fields in this order; packToFile writes this block in place of the one-NUL
  // end record when signing.
  addField(block, "0");
  addField(block, "kxArcSpBlock_DigitalSignature1");
  addField(block, "1");
  addField(block, marker);
  addField(block, hex);
  return block.bytes;
}

std::string withSignatureBlock(const ArchiveText& archive, const std::string& marker, const std::string& hex) {
  return archive.bytes + signatureBlock(marker, hex);
}

std::string withSignature(const ArchiveText& archive, const SigningKey& key, SecondHalf second) {
  // The digest covers only the entries already in the archive; the block itself is appended after
  // it, with no end record in between.
  return withSignatureBlock(archive, "1", toHexText(signDigest(key, mixedDigestOf(archive.bytes, second))));
}

std::string compressXz(const std::string& bytes, uint32_t preset) {
  return lzmaCompress(bytes, LzmaFormat::kXzOneBlock, preset);
}
std::string compressXzInBlocks(const std::string& bytes, uint64_t blockSize, uint32_t preset) {
  return lzmaCompress(bytes, LzmaFormat::kXzBlocks, preset, blockSize);
}
std::string compressLegacyLzma(const std::string& bytes, uint32_t preset) {
  return lzmaCompress(bytes, LzmaFormat::kLegacy, preset);
}
