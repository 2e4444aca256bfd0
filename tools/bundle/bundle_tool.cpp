// kxbundle: writes a bundle copy of a built launcher.
//   kxbundle LAUNCHER OUTPUT [--field NAME=VALUE]... [--param NAME=VALUE]... [--entry FILE]...
// For a launcher signed with Authenticode, in two steps around the signing:
//   kxbundle LAUNCHER OUTPUT --tail-only [--field NAME=VALUE]... [--entry FILE]...
//   kxbundle SIGNED OUTPUT --params-in-signature [--param NAME=VALUE]...
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bundle/bundle_writer.h"
#include "bundle/signed_params.h"

namespace {

// Reads the whole file in binary mode, so no line endings are translated; it returns false only
// when the file cannot be opened.
bool readFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  bytes = out.str();
  return true;
}

// The split is at the first '=', so the value may contain '=' and the name may be empty: "a=b=c"
// gives ("a", "b=c") and "=x" gives ("", "x").
bool splitPair(const char* text, std::pair<std::string, std::string>& pair) {
  const char* equals = std::strchr(text, '=');
  if (!equals) return false;
  pair = {std::string(text, equals), std::string(equals + 1)};
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: kxbundle LAUNCHER OUTPUT [--field NAME=VALUE]... [--param NAME=VALUE]... "
                       "[--entry FILE]...\n"
                       "       kxbundle LAUNCHER OUTPUT --tail-only [--field NAME=VALUE]... [--entry FILE]...\n"
                       "       kxbundle SIGNED OUTPUT --params-in-signature [--param NAME=VALUE]...\n");
  // Status 2 marks a bad command line, apart from status 1 for read, build or write failures.
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string launcher;
  if (!readFile(argv[1], launcher)) {
    std::fprintf(stderr, "kxbundle: cannot read %s\n", argv[1]);
    return 1;
  }
  // A mode flag is recognised only as the third argument; anywhere later it is rejected by the
  // option loop as an unknown option.
  enum class Mode { kAppended, kTailOnly, kInSignature } mode = Mode::kAppended;
  int first = 3;
  if (argc > 3 && std::strcmp(argv[3], "--tail-only") == 0) mode = Mode::kTailOnly;
  if (argc > 3 && std::strcmp(argv[3], "--params-in-signature") == 0) mode = Mode::kInSignature;
  if (mode != Mode::kAppended) ++first;
  BundleContents contents;
  // Options are read as flag–value pairs, so a flag with no value after it ends in usage.
  for (int i = first; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    std::pair<std::string, std::string> pair;
    if (std::strcmp(argv[i], "--entry") == 0) {
      std::string entry;
      if (!readFile(argv[i + 1], entry)) {
        std::fprintf(stderr, "kxbundle: cannot read %s\n", argv[i + 1]);
        return 1;
      }
      contents.entries.push_back(entry);
    } else if (std::strcmp(argv[i], "--field") == 0 && splitPair(argv[i + 1], pair)) {
      contents.tailFields.push_back(pair);
    } else if (std::strcmp(argv[i], "--param") == 0 && splitPair(argv[i + 1], pair)) {
      contents.params.push_back(pair);
    } else {
      return usage();
    }
  }
  // Tail-only output is signed before params are added, so it takes no params; the in-signature
  // step edits an already signed file, so it takes nothing but params.
  if ((mode == Mode::kTailOnly && !contents.params.empty()) ||
      (mode == Mode::kInSignature && (!contents.tailFields.empty() || !contents.entries.empty()))) {
    return usage();
  }
  std::string error;
  const auto bundle = mode == Mode::kInSignature ? placeParamsInSignature(launcher, contents.params, &error)
                      : mode == Mode::kTailOnly  ? buildTail(launcher, contents, &error)
                                                 : buildBundle(launcher, contents, &error);
  if (!bundle) {
    std::fprintf(stderr, "kxbundle: %s\n", error.c_str());
    return 1;
  }
  // The output is opened only after the bundle has been built, so a failed build leaves any
  // existing OUTPUT untouched; trunc replaces its old contents.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bundle->data(), static_cast<std::streamsize>(bundle->size()));
  // This one stream check covers both a failure to open and a failed write.
  if (!out) {
    std::fprintf(stderr, "kxbundle: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
