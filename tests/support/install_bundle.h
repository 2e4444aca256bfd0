// Offline bundles as the bundle writer makes them for a launcher copy, and installs as earlier runs
// leave them in a master folder: a VevodozAzoriva (GU) with its launch file and updater library, the
// stub runtime as the JRE, and a small App (Windows builds only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/archive/archive_writer.h"

// What the installed programs are started as: the stub runtime knows this class.
constexpr const char kInstallMainClass[] = "com.example.Main";

struct InstallBundleOptions {
  std::string appName = "Sample";
  std::string guVersion = "700";   // tail wrapper_gu_version; empty: just a launcher, no GU entries
  std::string appVersion = "5";    // tail wrapper_app_version; empty: no App entries
  std::string jreVersion = "3";    // tail JRE version; empty: no JRE entry
  std::string jreName = "TestJRE"; // dynamic property jre_name
  std::string jreArchive;          // a signed, compressed runtime as the JRE entry; empty: the stub runtime
  bool updaterLibrary = true;      // the GU carries the updater library the health check asks for
  std::string guTag = "bundled";   // the GU's "gu-tag.txt", telling installs apart
  std::string cacerts;             // the GU's "cacerts" file; empty: the GU has none
  std::string silentParameter = "/S";
  std::string canOverrideSplash = "1";
  std::vector<uint8_t> splashImage; // dynamic property splash_image; empty: none
  std::string updateUrl;            // tail update_url; empty: the placeholder no server answers
  std::string skipSystemJre = "1";  // tail skip_system_jre
  std::string javaVersion = "8";    // tail java_version
  bool autotest = false;            // dynamic property wrapper_autotest: search PROGRAMFILES\Java_KXAutoTest
  bool publicKey = true;            // tail kxsig_public_key: the test key, or empty (and the GU unsigned)
  std::string guEntryOne;           // replaces the GU's first entry (tampered ones); empty: the sound one
  int tailEntries = -1;             // only the first entries of the tail; -1: all of them
  bool jrePack200 = false;          // the JRE brings its own unpack200 (the recording stub) and a pack200 entry
  bool jreTampered = false;         // a content byte of the signed JRE archive changed
};

// The GU's first entry before it is signed and compressed, for tests that tamper with it.
ArchiveText guArchiveOne(bool updaterLibrary = true);
// One tail entry: a file named name holding content (for a ".p2.l2" name, a compressed archive).
std::string tailFileEntry(const std::string& name, const std::string& content);
// The pack200 entry a runtime made with jrePack200 carries, and what the stub tool makes of it.
constexpr const char kRuntimePackedEntry[] = "lib/packed.jar";
constexpr const char kRuntimeUnpacked[] = "unpacked:packed";

// The launcher's bytes with the Tail area (fields, four GU entries, the JRE entry, two App entries,
// each only when its version is set) and the Params area. Install type "temp_user": the master
// folder is APPDATA\Ommel-<appName>. Throws std::runtime_error when the writer refuses.
std::string buildInstallBundle(const std::string& launcherBytes, const InstallBundleOptions& options);

// "Ommel-<name>-<version>-complete".
std::string versionedName(const std::string& name, const std::string& version);

// An installed GU: OmmelLaunch, "unrestricted", the updater library unless told otherwise, and
// gu-tag.txt holding tag.
std::filesystem::path installGu(const std::filesystem::path& master, const std::string& version,
                                bool updaterLibrary = true, const std::string& tag = "installed");
// An installed JRE: the stub runtime knowing kInstallMainClass.
std::filesystem::path installJre(const std::filesystem::path& master, const std::string& jreName,
                                 const std::string& version);
// An installed App with its app-version.txt.
std::filesystem::path installApp(const std::filesystem::path& master, const std::string& appName,
                                 const std::string& version);

// What the update server holds for a bundle without a runtime: the compressed archive of the stub
// runtime (signed by the test key unless told otherwise), as the runtime download fetches it.
enum class RuntimeArchiveKind { kSigned, kUnsigned, kTampered, kTruncated };
std::string runtimeArchive(RuntimeArchiveKind kind = RuntimeArchiveKind::kSigned);

// The bytes of the JRE's lib\security\cacerts as the stub runtime in the bundle brings it.
std::string runtimeOwnCacerts();
// The GU's own splash picture (a PNG), as the bundle's GU entry brings it.
std::string guSplashPicture();
// Standard base64 text of bytes.
std::string base64Text(const std::vector<uint8_t>& bytes);
