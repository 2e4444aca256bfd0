#include "launch/command_line_quoting.h"

std::string quoteArgument(const std::string& text) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::optional<std::string> joinCommandLine(const std::vector<std::string>& texts, size_t capacity) {
  std::string line;
  for (const std::string& text : texts) {
    line += quoteArgument(text);
    line += ' ';
    if (line.size() + 1 > capacity) return std::nullopt;
  }
  return line;
}
