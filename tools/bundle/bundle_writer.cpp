/*
 * Builds bundle bytes from a launcher copy. The Tail area is a marker, then the twelve fields each
 * ending in NUL in kTailFieldNames order, then the entries' raw bytes. The Params area is a
 * marker, the pair count as decimal text plus NUL, then name NUL value NUL for each pair. Each
 * text is checked against its capacity before it is appended, and the first failure returns none
 * with a message. buildBundle is buildTail followed by paramsArea; the signing path uses the two
 * separately.
 */
#include "bundle/bundle_writer.h"

#include "bundle/bundle_markers.h"

const char* const kTailFieldNames[12] = {
    "app_name",         "wrapper_app_version", "jre_version",         "wrapper_gu_version",
    "min_splash_ms",    "kxsig_public_key",    "can_override_splash", "install_type",
    "silent_parameter", "java_version",        "update_url",          "skip_system_jre"};

namespace {

// These are indexed like kTailFieldNames, and each capacity includes the terminating NUL, so
// skip_system_jre's 2 admits one byte.
const size_t kTailFieldCapacities[12] = {1024, 1024, 1024, 1024, 1024, 8192, 1024, 1024, 1024, 1024, 5000, 2};
constexpr size_t kNameCapacity = 1024;
constexpr size_t kValueCapacity = 200000;

// A text fits a field of the capacity when it and its NUL do, and it holds no NUL of its own.
bool checkText(const std::string& what, const std::string& text, size_t capacity, std::string* error) {
  if (text.find('\0') != std::string::npos) {
    if (error) *error = what + " holds a NUL byte";
    return false;
  }
  // With capacity 1024 the text may hold at most 1023 bytes.
  if (text.size() + 1 > capacity) {
    if (error) *error = what + " is longer than " + std::to_string(capacity - 1) + " bytes";
    return false;
  }
  return true;
}

} // namespace

std::optional<std::string> buildTail(const std::string& launcher, const BundleContents& contents, std::string* error) {
  std::string fields[12];
  for (const auto& [name, value] : contents.tailFields) {
    size_t i = 0;
    while (i < 12 && name != kTailFieldNames[i]) ++i;
    if (i == 12) {
      if (error) *error = "unknown tail field " + name;
      return std::nullopt;
    }
    if (!checkText("tail field " + name, value, kTailFieldCapacities[i], error)) return std::nullopt;
    fields[i] = value;
  }
  std::string bundle = launcher + tailMarker();
  // All twelve fields are always written, an unset one as a lone NUL, so each field's position is
  // fixed by its index.
  for (const std::string& field : fields) bundle += field + '\0';
  // Entries are concatenated with no separator or length between them.
  for (const std::string& entry : contents.entries) bundle += entry;
  return bundle;
}

std::optional<std::string> paramsArea(const std::vector<std::pair<std::string, std::string>>& params,
                                      std::string* error) {
  // The count is written as decimal text: three pairs give the marker, then "3", then a NUL.
  std::string area = paramsMarker() + std::to_string(params.size()) + '\0';
  for (const auto& [name, value] : params) {
    if (!checkText("property name " + name, name, kNameCapacity, error)) return std::nullopt;
    if (!checkText("value of " + name, value, kValueCapacity, error)) return std::nullopt;
    area += name + '\0' + value + '\0';
  }
  return area;
}

std::optional<std::string> buildBundle(const std::string& launcher, const BundleContents& contents,
                                       std::string* error) {
  std::optional<std::string> tail = buildTail(launcher, contents, error);
  if (!tail) return std::nullopt;
  const std::optional<std::string> params = paramsArea(contents.params, error);
  if (!params) return std::nullopt;
  return *tail + *params;
}
