/*
 * Builds the text that the session exports send to Java, and splits logon user text for the
 * password check.
 */
#include "sessions/session_text.h"

// Connect state 0 gives 1 and 9 gives 10; 10 or -1 gives 0.
int sessionStateNumber(int32_t connectState) { return connectState >= 0 && connectState <= 9 ? connectState + 1 : 0; }

std::vector<std::string> sessionListElements(const std::vector<SessionEntry>& sessions) {
  std::vector<std::string> elements;
  for (const SessionEntry& s : sessions) {
    // Id 2, state 0 and station "Console" give "2 1 Console".
    elements.push_back(std::to_string(static_cast<int32_t>(s.id)) + " " +
                       std::to_string(sessionStateNumber(s.connectState)) + " " + s.station);
    if (s.user) elements.push_back(*s.user);
  }
  return elements;
}

LogonAccount splitLogonUser(const std::string& text) {
  if (text.find('@') != std::string::npos) return {text, std::nullopt};
  const size_t backslash = text.find('\\');
  // "CORP\ann" gives user "ann" and domain "CORP".
  if (backslash != std::string::npos) return {text.substr(backslash + 1), text.substr(0, backslash)};
  return {text, std::string(".")};
}
