// Text forms of the session and account facts: the session list's elements and the split of a
// logon user text into user name and domain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SessionEntry {
  uint32_t id = 0;
  int32_t connectState = 0; // the system's connect state (0 active ... 9 initialising)
  std::string station;
  std::optional<std::string> user; // nothing when the user-name query failed
};

// The system's connect state plus one; 0 for any value outside the known range.
int sessionStateNumber(int32_t connectState);

// Two slots per session: "<id> <state number> <station>", then the user name when it is known (so a
// session without one shifts the next ones forward). Slots left over are not in the list.
std::vector<std::string> sessionListElements(const std::vector<SessionEntry>& sessions);

struct LogonAccount {
  std::string user;
  std::optional<std::string> domain; // nothing for a user principal name
};

// "name@domain" is a user principal name (no domain); "DOMAIN\name" splits at the first backslash;
// anything else is a local account (domain ".").
LogonAccount splitLogonUser(const std::string& text);
