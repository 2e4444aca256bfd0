// kxarchive: makes signing keys and writes (signed, compressed) archives for the launcher.
//
//   kxarchive keygen BITS PRIVATE.der PUBLIC.der PUBLIC.hex
//   kxarchive pack FOLDER OUT [--key PRIVATE.der] [--xz | --lzma] [--nest SUBFOLDER]...
//   kxarchive entry SOURCE OUT [--key PRIVATE.der]
//
// pack writes FOLDER's tree (in name order), xz-compressed in independent blocks with --xz. Each --nest SUBFOLDER is
// written instead as an entry SUBFOLDER.p2.l2 holding the xz-compressed archive of that subfolder
// (names still relative to FOLDER), signed with the same key; the launcher extracts it into the
// same destination.
//
// entry writes one archive entry, as a bundle's tail carries them: a file SOURCE as a plain file
// entry under its own name; a folder SOURCE as an entry SOURCE.p2.l2 holding the xz-compressed
// archive of its tree (signed when a key is given), which the launcher unpacks in place.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/archive/archive_writer.h"
#include "tools/archive/lzma_writer.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct PackOptions {
  const SigningKey* key = nullptr;
  std::set<std::string> nested; // relative names, "/" separators
};

enum class Compression { kNone, kXz, kLzma };

// Where an archive goes while it is packed: into the output file, through the encoder when it is
// compressed, with the covered bytes hashed on the way. Files are read piece by piece, so memory
// stays small whatever the tree holds.
struct PackOutput {
  std::ofstream file;
  std::unique_ptr<LzmaWriter> encoder;
  MixedDigest digest;
};

void writeOut(PackOutput& out, const void* bytes, size_t length) {
  if (out.encoder) {
    out.encoder->write(bytes, length);
  } else {
    out.file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
  }
}

void writeCovered(PackOutput& out, const void* bytes, size_t length) {
  mixedDigestAdd(out.digest, bytes, length);
  writeOut(out, bytes, length);
}

void writeField(PackOutput& out, const std::string& text, bool covered = true) {
  (covered ? writeCovered : writeOut)(out, text.c_str(), text.size() + 1);
}

// A file entry whose content is the file at source; throws when the file does not hold the length
// it had when its length field was written.
void writeFileEntry(PackOutput& out, const std::string& name, const fs::path& source, bool covered = true) {
  const uintmax_t length = fs::file_size(source);
  writeField(out, "0", covered);
  writeField(out, name, covered);
  writeField(out, std::to_string(length), covered);
  std::ifstream in(source, std::ios::binary);
  std::vector<char> piece(1 << 20);
  uintmax_t left = length;
  while (left > 0 && in) {
    in.read(piece.data(), static_cast<std::streamsize>(std::min<uintmax_t>(left, piece.size())));
    const auto got = static_cast<size_t>(in.gcount());
    (covered ? writeCovered : writeOut)(out, piece.data(), got);
    left -= got;
  }
  if (left > 0) throw std::runtime_error("could not read all of " + source.string());
}

void packToFile(const fs::path& root, const fs::path& folder, const PackOptions& options, const fs::path& target,
                Compression compression);

void addTree(PackOutput& out, const fs::path& root, const fs::path& folder, const PackOptions& options,
             const fs::path& target) {
  std::vector<fs::path> children;
  for (const auto& entry : fs::directory_iterator(folder)) children.push_back(entry.path());
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    const std::string name = fs::relative(child, root).generic_string();
    if (fs::is_directory(fs::symlink_status(child))) {
      if (options.nested.count(name)) {
        // The nested archive is packed beside the output first: its length comes before it.
        const fs::path nested = target.string() + ".nested";
        packToFile(root, child, options, nested, Compression::kXz);
        writeFileEntry(out, name + ".p2.l2", nested);
        fs::remove(nested);
      } else {
        writeField(out, "1");
        writeField(out, name);
        addTree(out, root, child, options, target);
      }
    } else if (fs::is_regular_file(fs::symlink_status(child))) {
      writeFileEntry(out, name, child);
    }
  }
}

// Packs folder's tree (names relative to root) into target, signed when options carry a key.
void packToFile(const fs::path& root, const fs::path& folder, const PackOptions& options, const fs::path& target,
                Compression compression) {
  PackOutput out;
  out.file.open(target, std::ios::binary | std::ios::trunc);
  if (!out.file) throw std::runtime_error("cannot write " + target.string());
  if (compression != Compression::kNone) {
    out.encoder = std::make_unique<LzmaWriter>(
        compression == Compression::kXz ? LzmaFormat::kXzBlocks : LzmaFormat::kLegacy, 6,
        [&out](const uint8_t* bytes, size_t length) {
          out.file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
        });
  }
  mixedDigestStart(out.digest);
  addTree(out, root, folder, options, target);
  const std::string end = options.key
                              ? signatureBlock("1", toHexText(signDigest(*options.key, mixedDigestEnd(out.digest))))
                              : std::string(1, '\0');
  writeOut(out, end.data(), end.size());
  if (out.encoder) out.encoder->finish();
  out.file.close();
  if (!out.file) throw std::runtime_error("cannot write " + target.string());
}

int keygen(int argc, char** argv) {
  if (argc != 6) return 2;
  SigningKey key;
  if (!generateSigningKey(key, std::atoi(argv[2]))) {
    std::cerr << "key generation failed\n";
    return 1;
  }
  const std::vector<uint8_t> publicDer = exportPublicKeyDer(key);
  const bool ok = writeFile(argv[3], asText(exportPrivateKeyDer(key))) && writeFile(argv[4], asText(publicDer)) &&
                  writeFile(argv[5], toHexText(publicDer));
  return ok ? 0 : 1;
}

// --key PRIVATE.der at argv[i]; false (with a message) for a file that holds no private key.
bool readKeyOption(char** argv, int& i, SigningKey& key) {
  const std::string der = readFile(argv[++i]);
  if (importSigningKey(key, std::vector<uint8_t>(der.begin(), der.end()))) return true;
  std::cerr << "not a private key: " << argv[i] << "\n";
  return false;
}

int entry(int argc, char** argv) {
  if (argc != 4 && argc != 6) return 2;
  PackOptions options;
  SigningKey key;
  if (argc == 6) {
    int i = 4;
    if (std::string(argv[i]) != "--key") return 2;
    if (!readKeyOption(argv, i, key)) return 1;
    options.key = &key;
  }
  const fs::path source = fs::path(argv[2]).lexically_normal();
  const std::string name = (source.has_filename() ? source : source.parent_path()).filename().string();
  const fs::path target = argv[3];
  if (!fs::is_directory(source) && !fs::is_regular_file(source)) {
    std::cerr << "no such file or folder: " << argv[2] << "\n";
    return 1;
  }
  PackOutput out;
  out.file.open(target, std::ios::binary | std::ios::trunc);
  if (fs::is_directory(source)) {
    const fs::path nested = target.string() + ".nested";
    packToFile(source, source, options, nested, Compression::kXz);
    writeFileEntry(out, name + ".p2.l2", nested, false);
    fs::remove(nested);
  } else {
    writeFileEntry(out, name, source, false);
  }
  out.file.close();
  return out.file ? 0 : 1;
}

int pack(int argc, char** argv) {
  if (argc < 4) return 2;
  PackOptions options;
  SigningKey key;
  Compression compression = Compression::kNone;
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--key" && i + 1 < argc) {
      if (!readKeyOption(argv, i, key)) return 1;
      options.key = &key;
    } else if (option == "--xz") {
      compression = Compression::kXz;
    } else if (option == "--lzma") {
      compression = Compression::kLzma;
    } else if (option == "--nest" && i + 1 < argc) {
      options.nested.insert(argv[++i]);
    } else {
      return 2;
    }
  }
  packToFile(argv[2], argv[2], options, argv[3], compression);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  int result = 2;
  try {
    if (command == "keygen") result = keygen(argc, argv);
    if (command == "pack") result = pack(argc, argv);
    if (command == "entry") result = entry(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  if (result == 2) {
    std::cerr << "usage: kxarchive keygen BITS PRIVATE.der PUBLIC.der PUBLIC.hex\n"
                 "       kxarchive pack FOLDER OUT [--key PRIVATE.der] [--xz | --lzma] [--nest SUBFOLDER]...\n"
                 "       kxarchive entry SOURCE OUT [--key PRIVATE.der]\n";
  }
  return result;
}
