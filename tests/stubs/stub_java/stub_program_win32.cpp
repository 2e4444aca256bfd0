// Stands in for the runtime's java.exe, javaw.exe and windowslauncher.exe. Appends how it was started to
// "<own base name>-record.txt" beside its own file (the name of the running copy) and exits with the
// number in "<own base name>-exit-code.txt" there, or 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  char path[4096] = "";
  GetModuleFileNameA(nullptr, path, sizeof(path));
  const std::string self(path);
  const std::size_t slash = self.find_last_of("\\/");
  const std::string folder = self.substr(0, slash);
  std::string base = self.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);

  if (std::FILE* record = std::fopen((folder + "\\" + base + "-record.txt").c_str(), "ab")) {
    char cwd[4096] = "";
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    std::fprintf(record, "command_line=%s\ncwd=%s\nargc=%d\n", GetCommandLineA(), cwd, __argc);
    for (int i = 0; i < __argc; ++i) std::fprintf(record, "arg[%d]=%s\n", i, __argv[i]);
    std::fclose(record);
  }

  int exitCode = 0;
  if (std::FILE* code = std::fopen((folder + "\\" + base + "-exit-code.txt").c_str(), "rb")) {
    if (std::fscanf(code, "%d", &exitCode) != 1) exitCode = 0;
    std::fclose(code);
  }
  return exitCode;
}
