/*
 * Reads the tail's fixed sequence of text fields into TailFields, each field with its own
 * capacity, and later copies them into the property block as static properties. One field table
 * drives both the read loop and a compile-time check. That check confirms that all static
 * properties at full capacity fit within kStaticPropertiesRoom, the room readDynamicProperties
 * keeps free.
 */
#include "bundle/tail_fields.h"

#include "bundle/text_fields.h"
#include "log/launcher_log.h"

namespace {

struct TailFieldSpec {
  const char* name;
  int32_t capacity;
};

// The order here is the order of the fields in the stream, and targets in readTailFields must
// follow it entry for entry. largestStaticProperties counts at most capacity - 1 characters per
// value.
constexpr TailFieldSpec kTailFieldSpecs[] = {
    {"app_name", 1024},
    {"wrapper_app_version", 1024},
    {"jre_version", 1024},
    {"wrapper_gu_version", 1024},
    {"min_splash_ms", 1024},
    {"kxsig_public_key", 8192},
    {"can_override_splash", 1024},
    {"install_type", 1024},
    {"silent_parameter", 1024},
    {"java_version", 1024},
    {"update_url", 5000},
    {"skip_system_jre", 2},
};

// A constexpr strlen, so that largestStaticProperties can be evaluated at compile time.
constexpr size_t textLength(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// Every field at its capacity as a static property ("kxstat_" NAME NUL VALUE, one NUL between
// entries), show_no_ui, and the block's final NUL pair.
constexpr size_t largestStaticProperties() {
  // The 2 is the block's closing NUL pair. Each entry then adds a separating NUL, the prefix, its
  // name, a NUL and the longest value.
  size_t total = 2;
  for (const TailFieldSpec& field : kTailFieldSpecs) {
    total += 1 + textLength("kxstat_") + textLength(field.name) + 1 + static_cast<size_t>(field.capacity - 1);
  }
  // show_no_ui is the one static property not in the table; appendStaticProperties adds it when
  // silent is set.
  return total + 1 + textLength("kxstat_show_no_ui") + 1 + textLength("true");
}
// Raising a capacity or adding a field so that the static properties overflow their room fails the
// build.
static_assert(largestStaticProperties() <= kStaticPropertiesRoom, "the static properties must fit their room");

} // namespace

TailFields readTailFields(RingBuffer* stream) {
  TailFields tail;
  // The null slot is kxsig_public_key, which goes to an optional so that an absent key stays
  // distinct from an empty one.
  std::string* targets[] = {&tail.appName,         &tail.appVersion,  &tail.jreVersion,        &tail.guVersion,
                            &tail.minSplashMs,     nullptr,           &tail.canOverrideSplash, &tail.installType,
                            &tail.silentParameter, &tail.javaVersion, &tail.updateUrl,         &tail.skipSystemJre};
  static_assert(sizeof(targets) / sizeof(targets[0]) == sizeof(kTailFieldSpecs) / sizeof(kTailFieldSpecs[0]),
                "one target per field");
  bool ended = false;
  for (size_t i = 0; i < sizeof(kTailFieldSpecs) / sizeof(kTailFieldSpecs[0]); ++i) {
    const TailFieldSpec& layout = kTailFieldSpecs[i];
    // Once the file has ended, every later field is missing too (what is left of a cut field stays
    // in the stream and is not read as a field of its own).
    const TextField field = ended ? TextField{} : readField(stream, layout.capacity);
    // An overlong field ends the process; a missing one leaves this field and every later one
    // empty.
    if (field.status == FieldStatus::TooLong) endOnOverlongField("Tail", layout.name, layout.capacity);
    if (field.status == FieldStatus::Missing) ended = true;
    if (targets[i]) {
      *targets[i] = field.text;
    } else if (field.status == FieldStatus::Read) {
      tail.publicKey = field.text;
    }
  }
  if (!tail.javaVersion.empty()) logMessage("[Extractor] Required Java version %s\n", tail.javaVersion.c_str());
  if (!tail.skipSystemJre.empty()) logMessage("[Extractor] Skipping System JRE\n");
  return tail;
}

void appendStaticProperties(PropertyBlock& block, const TailFields& tail, bool silent) {
  // Entries appear in the block in this order, not in read order. A key that was never read is
  // stored as an empty value, and no keepFree applies here.
  appendStaticProperty(block, "update_url", tail.updateUrl);
  appendStaticProperty(block, "install_type", tail.installType);
  appendStaticProperty(block, "min_splash_ms", tail.minSplashMs);
  appendStaticProperty(block, "kxsig_public_key", tail.publicKey.value_or(""));
  appendStaticProperty(block, "can_override_splash", tail.canOverrideSplash);
  appendStaticProperty(block, "app_name", tail.appName);
  appendStaticProperty(block, "wrapper_app_version", tail.appVersion);
  appendStaticProperty(block, "wrapper_gu_version", tail.guVersion);
  appendStaticProperty(block, "silent_parameter", tail.silentParameter);
  appendStaticProperty(block, "java_version", tail.javaVersion);
  appendStaticProperty(block, "skip_system_jre", tail.skipSystemJre);
  if (silent) appendStaticProperty(block, "show_no_ui", "true");
}
