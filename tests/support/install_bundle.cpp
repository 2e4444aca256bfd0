/*
 * Builds install bundles and pre-installed folders for tests out of a stub runtime, the gu archive
 * (launch file, splash picture, optional library) and an application archive. Each nested archive
 * is packed as an xz-compressed entry, signed unless asked otherwise. buildInstallBundle turns
 * InstallBundleOptions into tail fields, entries and params for buildBundle; empty versions leave
 * out whole groups of entries, and tailEntries cuts the list. runtimeArchive gives the runtime
 * archive in signed, unsigned, tampered or truncated form, while installGu, installJre and
 * installApp lay out matching folders under versioned names. Nested entries, the library bytes and
 * the splash picture are built once per process in function statics.
 */
#include "install_bundle.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "bundle/bundle_writer.h"
#include "launch_file.h"
#include "pe_headers.h"
#include "runtime/version_query.h"
#include "stub_runtime.h"
#include "temp_folder.h"
#include "test_keys.h"
#include "test_pictures.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFastPreset = 1; // megabytes of programs: speed over size

std::string fileEntry(const std::string& name, const std::string& content) { return tailFileEntry(name, content); }

// Yields a standalone entry, which buildInstallBundle adds as its own bundle entry.
std::string folderEntry(const std::string& name) {
  ArchiveText entry;
  addFolderEntry(entry, name);
  return entry.bytes;
}

// A signed, compressed archive as one entry; the same contents are packed once per process.
std::string nestedEntry(const std::string& name, const ArchiveText& inner, bool signedEntry = true) {
  // The key joins the name, a '\1' or '\0' signed flag and the inner bytes. The same contents
  // under another name or signing therefore get their own entry.
  static std::map<std::string, std::string> packed;
  const std::string key = name + (signedEntry ? '\1' : '\0') + inner.bytes;
  auto found = packed.find(key);
  if (found == packed.end()) {
    // An unsigned archive gets only an end record.
    const std::string archive = signedEntry ? withSignature(inner, testSigningKey()) : withEndRecord(inner);
    const std::string compressed = compressXz(archive, kFastPreset);
    found = packed.emplace(key, fileEntry(name, compressed)).first;
  }
  return found->second;
}

// Folders and files below root, parents first, with '/' separators.
void addTree(ArchiveText& archive, const fs::path& root) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  // Sorting puts each folder before its children, since a path sorts before the longer paths it
  // prefixes. It also makes the same tree give the same archive.
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    // generic_string gives '/' separators even on Windows.
    const std::string name = fs::relative(path, root).generic_string();
    if (fs::is_directory(path)) {
      addFolderEntry(archive, name);
    } else {
      addFileEntry(archive, name, readWholeFile(path));
    }
  }
}

std::vector<std::string> knownClasses() {
  std::string slashed = kInstallMainClass;
  // Dots become slashes, so "com.example.Main" becomes "com/example/Main", the form the stub
  // jvm.dll defines and looks up.
  std::replace(slashed.begin(), slashed.end(), '.', '/');
  return {slashed};
}

void layOutRuntime(const fs::path& folder) {
  StubRuntimeOptions options;
  options.knownClasses = knownClasses();
  layOutStubRuntime(folder, options);
  // An archive creates no file for an empty entry, and the health check asks for rt.jar.
  writeWholeFile(folder / "lib" / "rt.jar", "the runtime's classes");
  fs::create_directories(folder / "lib" / "security");
  // The file holds the same text runtimeOwnCacerts returns, so a test can compare against it.
  writeWholeFile(folder / "lib" / "security" / "cacerts", runtimeOwnCacerts());
}

// What the health check accepts on this 64-bit Wine: a 64-bit launcher loads the library, so it gets
// a loadable library of its width (the stub jvm.dll); a 32-bit one only reads the headers.
const std::string& updaterLibraryBytes() {
  // Built once; the scratch folder is gone after the lambda, but its bytes have already been read.
  static const std::string bytes = [] {
    if (sizeof(void*) == 4) return peHeaderBytes(kPeMachineAmd64, true);
    TempFolder scratch;
    layOutStubRuntime(scratch.path() / "jre");
    return readWholeFile(stubJvmFolder(scratch.path() / "jre") / "jvm.dll");
  }();
  return bytes;
}

std::string launchFileBytes() {
  LaunchFile file;
  file.mainClass = kInstallMainClass;
  return file.bytes();
}

std::string guEntryOne(bool updaterLibrary, bool signedEntry) {
  return nestedEntry("gu.p2.l2", guArchiveOne(updaterLibrary), signedEntry);
}

ArchiveText runtimeArchiveText() {
  TempFolder scratch;
  layOutRuntime(scratch.path());
  ArchiveText archive;
  addTree(archive, scratch.path());
  return archive;
}

std::string jreEntry(const InstallBundleOptions& o) {
  TempFolder scratch;
  layOutRuntime(scratch.path());
  if (o.jrePack200) writeWholeFile(scratch.path() / "bin" / "unpack200.exe", readWholeFile(KX_STUB_UNPACK200));
  ArchiveText inner;
  addTree(inner, scratch.path());
  // The Pack200 variant adds unpack200.exe and a placeholder packed entry of type kPack200.
  if (o.jrePack200) addFileEntry(inner, kRuntimePackedEntry, "packed", EntryType::kPack200);
  if (!o.jreTampered) return nestedEntry("jre.p2.l2", inner);
  std::string signedArchive = withSignature(inner, testSigningKey());
  // Flips the low bit of the first byte of the rt.jar text inside the signed archive, so the
  // signature no longer matches. This entry bypasses the nestedEntry cache.
  signedArchive[signedArchive.find("the runtime's classes")] ^= 1;
  return fileEntry("jre.p2.l2", compressXz(signedArchive, kFastPreset));
}

std::string appEntryOne() {
  ArchiveText inner;
  addFolderEntry(inner, "lib");
  addFileEntry(inner, "lib/app.jar", "the application's classes");
  return nestedEntry("app.p2.l2", inner);
}

} // namespace

// Built unsigned and uncompressed; guEntryOne wraps it through nestedEntry.
ArchiveText guArchiveOne(bool updaterLibrary) {
  ArchiveText inner;
  addFileEntry(inner, "OmmelLaunch", launchFileBytes());
  addFileEntry(inner, "nativesplash.png", guSplashPicture());
  if (updaterLibrary) addFileEntry(inner, "kxutils_win64.dll", updaterLibraryBytes());
  return inner;
}

std::string tailFileEntry(const std::string& name, const std::string& content) {
  ArchiveText entry;
  addFileEntry(entry, name, content);
  return entry.bytes;
}

// Gives the folder name that installGu, installJre and installApp share, with name and version set
// between a fixed prefix and the "-complete" suffix.
std::string versionedName(const std::string& name, const std::string& version) {
  return "Ommel-" + name + "-" + version + "-complete";
}

// Lays out and archives the runtime anew on each call, with no caching. kTampered replaces the
// first byte of the rt.jar text with 'T'. kTruncated drops the last 100 bytes of the compressed
// stream. The final return covers values outside the enumerators.
std::string runtimeArchive(RuntimeArchiveKind kind) {
  const ArchiveText archive = runtimeArchiveText();
  std::string signedBytes = withSignature(archive, testSigningKey());
  switch (kind) {
  case RuntimeArchiveKind::kSigned:
    return compressXz(signedBytes, kFastPreset);
  case RuntimeArchiveKind::kUnsigned:
    return compressXz(withEndRecord(archive), kFastPreset);
  case RuntimeArchiveKind::kTampered:
    signedBytes[signedBytes.find("the runtime's classes")] = 'T';
    return compressXz(signedBytes, kFastPreset);
  case RuntimeArchiveKind::kTruncated: {
    const std::string whole = compressXz(signedBytes, kFastPreset);
    return whole.substr(0, whole.size() - 100);
  }
  }
  return std::string();
}

std::string runtimeOwnCacerts() { return "the runtime's own certificates"; }

std::string guSplashPicture() {
  // Drawn once per process as a 240x120 solid picture; a failed drawing throws instead of caching
  // nothing.
  static const std::string picture = [] {
    GdiplusSession gdiplus;
    TempFolder scratch;
    const std::string path = scratch.launcherPath("splash.png");
    if (!writeSolidPicture(path, 240, 120, 0xFF2050A0)) throw std::runtime_error("cannot draw the splash picture");
    return readWholeFile(scratch.path() / "splash.png");
  }();
  return picture;
}

// Each group of up to 3 bytes becomes 4 characters: k <= left picks alphabet characters and the
// rest are '='. Example: the single byte 0x4D gives group 0x4D0000, then 19 ('T') and 16 ('Q'), so
// "TQ==".
std::string base64Text(const std::vector<uint8_t>& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= bytes[i + 2];
    for (size_t k = 0; k < 4; ++k) text += k <= left ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text;
}

std::string buildInstallBundle(const std::string& launcherBytes, const InstallBundleOptions& o) {
  BundleContents contents;
  // Every field is always present, possibly empty; an empty updateUrl becomes the placeholder.
  contents.tailFields = {{"app_name", o.appName},
                         {"wrapper_app_version", o.appVersion},
                         {"jre_version", o.jreVersion},
                         {"wrapper_gu_version", o.guVersion},
                         {"min_splash_ms", "0"},
                         {"kxsig_public_key", o.publicKey ? testPublicKeyHex() : ""},
                         {"can_override_splash", o.canOverrideSplash},
                         {"install_type", "temp_user"},
                         {"silent_parameter", o.silentParameter},
                         {"java_version", o.javaVersion},
                         {"update_url", o.updateUrl.empty() ? kPlaceholderUpdateUrl : o.updateUrl},
                         {"skip_system_jre", o.skipSystemJre}};
  if (!o.guVersion.empty()) {
    // A bundle without a key can verify nothing, so its own entries come unsigned.
    contents.entries.push_back(o.guEntryOne.empty() ? guEntryOne(o.updaterLibrary, o.publicKey) : o.guEntryOne);
    contents.entries.push_back(fileEntry("gu-tag.txt", o.guTag));
    // A notes file stands in when no certificates are given, keeping the group at four entries
    // either way.
    contents.entries.push_back(o.cacerts.empty() ? fileEntry("notes.txt", "no certificates")
                                                 : fileEntry("cacerts", o.cacerts));
    contents.entries.push_back(folderEntry("lib"));
  }
  if (!o.jreVersion.empty())
    contents.entries.push_back(o.jreArchive.empty() ? jreEntry(o) : fileEntry("jre.p2.l2", o.jreArchive));
  if (!o.appVersion.empty()) {
    contents.entries.push_back(appEntryOne());
    contents.entries.push_back(fileEntry("app-version.txt", o.appVersion));
  }
  // A negative tailEntries keeps every entry. Because order is gu group, runtime, then
  // application, a value of 2 with all groups keeps only the gu entry and gu-tag.txt.
  if (o.tailEntries >= 0 && contents.entries.size() > static_cast<size_t>(o.tailEntries)) {
    contents.entries.resize(static_cast<size_t>(o.tailEntries));
  }
  contents.params = {{"jre_name", o.jreName}};
  if (o.autotest) contents.params.push_back({"wrapper_autotest", "1"});
  // The splash image arrives as raw bytes and goes into the parameter base64-encoded.
  if (!o.splashImage.empty()) contents.params.push_back({"splash_image", base64Text(o.splashImage)});
  std::string error;
  auto bundle = buildBundle(launcherBytes, contents, &error);
  // buildBundle's error text is carried in the exception.
  if (!bundle) throw std::runtime_error("the bundle writer refused: " + error);
  return *bundle;
}

// Writes what an installed gu version holds: an empty "unrestricted" folder, the launch file, the
// tag and, optionally, the library. Returns the folder.
fs::path installGu(const fs::path& master, const std::string& version, bool updaterLibrary, const std::string& tag) {
  const fs::path gu = master / versionedName("Ommel", version);
  fs::create_directories(gu / "unrestricted");
  writeWholeFile(gu / "OmmelLaunch", launchFileBytes());
  writeWholeFile(gu / "gu-tag.txt", tag);
  if (updaterLibrary) writeWholeFile(gu / "kxutils_win64.dll", updaterLibraryBytes());
  return gu;
}

// Uses the same layout as the bundle's runtime, never the Pack200 variant.
fs::path installJre(const fs::path& master, const std::string& jreName, const std::string& version) {
  const fs::path jre = master / versionedName(jreName, version);
  layOutRuntime(jre);
  return jre;
}

// Creates only an empty lib folder and the version file; unlike appEntryOne, there is no app.jar.
fs::path installApp(const fs::path& master, const std::string& appName, const std::string& version) {
  const fs::path app = master / versionedName(appName, version);
  fs::create_directories(app / "lib");
  writeWholeFile(app / "app-version.txt", version);
  return app;
}
