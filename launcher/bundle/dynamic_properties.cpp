/*
 * Reads the Params area's count and its name/value pairs from a stream, records each pair in the
 * property block as a dynamic property, and lets applyDynamicProperty turn the keys it knows into
 * DynamicSettings. readDynamicProperties drives the loop: each pair is recorded before it is
 * applied, and the stream is closed once the loop ends, either at the count or at a missing field.
 * A count, field length or total size over its limit ends the process instead of returning.
 */
#include "bundle/dynamic_properties.h"

#include <cstdlib>

#include "bundle/base64_decode.h"
#include "bundle/text_fields.h"
#include "launch/application_id.h"
#include "log/launcher_log.h"
#include "startup/process_exit.h"

namespace {

// Banner line that frames the count in the log; it carries its own newline and is printed through
// "%s".
const char kPlusLine[] = "++++++++++++++++++++++++++++++++++++++++++++++++\n";

// Long values are logged by their first 99 characters.
constexpr size_t kLoggedValueLength = 100;

// Returns the first kLoggedValueLength - 1 characters, which is 99; a shorter value comes back
// whole.
std::string shortened(const std::string& value) { return value.substr(0, kLoggedValueLength - 1); }

void applySplashImage(const std::string& value, DynamicSettings& settings) {
  // A value of up to 99 characters is logged in full; a 100-character value is logged as its first
  // 99 followed by "...".
  if (value.size() < kLoggedValueLength) {
    logMessage("[DynProps] Splash Image is %s\n", value.c_str());
  } else {
    logMessage("[DynProps] Splash Image is %s...\n", shortened(value).c_str());
  }
  logMessage("[DynProps] Base64 decoding image...\n");
  // The picture is kept in decoded form. When the value does not decode, splashImage is left empty
  // and the size logged is 0.
  settings.splashImage = base64Decode(value.data(), value.size());
  const size_t size = settings.splashImage ? settings.splashImage->size() : 0;
  logMessage("[DynProps] Decode complete [image size is %d]\n", static_cast<int>(size));
}

} // namespace

void applyDynamicProperty(const std::string& name, const std::string& value, DynamicSettings& settings) {
  if (name == "update_url") {
    settings.updateUrl = value;
    logMessage("[DynProps] Dynamic Update URL: %s\n", value.c_str());
  } else if (name == "wrapper_autotest") {
    settings.autotest = true;
  } else if (name == "show_no_ui") {
    // Only the exact text "true" turns silent on. Any other value leaves silent as it was, and
    // readDynamicProperties has already reset it to false.
    if (value == "true") settings.silent = true;
  } else if (name == "force_spawn") {
    // Unlike show_no_ui, any value other than "true" turns forceSpawn off, so a later pair can
    // undo an earlier one.
    settings.forceSpawn = value == "true";
  } else if (name == "splash_buffer") {
    // std::atoi gives 0 for text that is not a number. An empty value keeps the previous setting.
    if (!value.empty()) settings.splashBuffer = std::atoi(value.c_str());
  } else if (name == "splash_image") {
    applySplashImage(value, settings);
  } else if (name == "jre_name") {
    settings.jreName = value;
    logMessage("[DynProps] JRE name from dynamic launch properties is %s\n", value.c_str());
  } else if (name == "windows_app_id") {
    logMessage("[DynProps] Windows APP ID is %s\n", value.c_str());
    settings.windowsAppId = value;
    setApplicationId(value);
  }
}

void readDynamicProperties(RingBuffer* stream, PropertyBlock& block, DynamicSettings& settings) {
  // Reset first so that silent reflects only this Params area, since show_no_ui can only set it.
  settings.silent = false;
  FieldStatus countStatus = FieldStatus::Read;
  const int32_t count = readNumberField(stream, &countStatus);
  if (countStatus == FieldStatus::TooLong) endOnOverlongField("Params", "count", kNumberFieldCapacity);
  logMessage("\n");
  logMessage("%s", kPlusLine);
  logMessage("+++ Processing %d dynamic properties\n", count);
  logMessage("%s", kPlusLine);
  // A negative count, such as the -1 read for a missing count, passes this check and runs the loop
  // zero times.
  if (count > kMaxDynamicProperties) {
    logStarred("[DynProps] The Params area holds %d properties, more than the %d a bundle may have\n", count,
               kMaxDynamicProperties);
    endProcess(kExitFatal);
  }
  size_t areaBytes = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TextField name = readField(stream, kPropertyNameCapacity);
    if (name.status == FieldStatus::TooLong) endOnOverlongField("Params", "name", kPropertyNameCapacity);
    if (name.status != FieldStatus::Read) break;
    const TextField value = readField(stream, kPropertyValueCapacity);
    if (value.status == FieldStatus::TooLong) endOnOverlongField("Params", name.text.c_str(), kPropertyValueCapacity);
    if (value.status != FieldStatus::Read) break;
    // Each pair costs its two texts plus one NUL each. For example, name "jre_name" (8) and value
    // "x" (1) add 11 bytes.
    areaBytes += name.text.size() + 1 + value.text.size() + 1;
    if (areaBytes > kMaxParamsBytes) {
      logStarred("[DynProps] The Params area holds more than the %d bytes a bundle may have\n",
                 static_cast<int>(kMaxParamsBytes));
      endProcess(kExitFatal);
    }
    if (value.text.size() <= kLoggedValueLength) {
      logMessage("[DynProps] Dynamic Param %d: %s=[%s]\n", i, name.text.c_str(), value.text.c_str());
    } else {
      logMessage("[DynProps] Dynamic Param %d: %s=[%s...]\n", i, name.text.c_str(), shortened(value.text).c_str());
    }
    // Recorded while keeping kStaticPropertiesRoom free. A pair that does not fit is logged by the
    // block and is still applied on the next line.
    appendDynamicProperty(block, name.text, value.text, kStaticPropertiesRoom);
    applyDynamicProperty(name.text, value.text, settings);
  }
  // Closing the stream tells its producer that nothing more is read, including any bytes after the
  // last pair.
  RingBuffer_close(stream);
  logEndBanner("Processing dynamic properties");
}
