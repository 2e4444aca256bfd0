// The bytes of an application's "OmmelLaunch" file, field by field as the launcher reads them.
#pragma once

#include <string>
#include <vector>

struct LaunchFile {
  using Lines = std::vector<std::string>;
  int version = 5;
  std::string mainClass = "com.example.Main";
  std::string executableName = "MyApp";
  int maxHeap = 256;
  int initialHeap = 64;
  Lines classPath{"lib/a.jar", "lib/b.jar"};
  Lines extraArguments{"extra one"};
  std::string compatibilityClass = "com.example.Compat";
  Lines additionalOptions{"-Dadd=1", "-Dadd=2"};

  std::string bytes() const {
    std::string out;
    // Every field is its text followed by a NUL, with numbers written as decimal text.
    const auto field = [&out](const std::string& text) { out += text + '\0'; };
    // A list is its count as one field, then one field per entry; the default classPath gives "2",
    // "lib/a.jar", "lib/b.jar".
    const auto list = [&](const Lines& texts) {
      field(std::to_string(texts.size()));
      for (const auto& t : texts) field(t);
    };
    field(std::to_string(version));
    field(mainClass);
    field("unused");
    field(executableName);
    field("unused");
    field("0");
    field(std::to_string(maxHeap));
    field(std::to_string(initialHeap));
    list(classPath);
    list(extraArguments);
    // Later fields appear only from the format version that reads them: version 2 stops after
    // extraArguments, and the default 5 adds the compatibility class, two fixed fields and the
    // options list.
    if (version >= 3) field(compatibilityClass);
    if (version >= 4) field("x"), field("y");
    if (version >= 5) list(additionalOptions);
    if (version >= 6) field("0");
    return out;
  }
};
