// The session list's elements and the split of a logon user text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sessions/session_text.h"

TEST(SessionText, StateNumbersAreTheConnectStatePlusOneOrZero) {
  const std::vector<std::pair<int32_t, int>> cases = {{0, 1}, {4, 5}, {9, 10}, {10, 0}, {-1, 0}, {0x7fffffff, 0}};
  for (const auto& [state, number] : cases) EXPECT_EQ(sessionStateNumber(state), number) << state;
}

// A session whose user is unknown takes one slot, so the next session's description follows at once.
TEST(SessionText, ListElementsShiftPastAMissingUser) {
  const std::vector<SessionEntry> sessions = {{0, 4, "Services", std::string()},
                                              {1, 0, "Console", std::string("operator")},
                                              {2, 1, "RDP-Tcp#3", std::nullopt},
                                              {0xffffffff, 12, "", std::string("x")}};
  EXPECT_EQ(sessionListElements(sessions),
            (std::vector<std::string>{"0 5 Services", "", "1 1 Console", "operator", "2 2 RDP-Tcp#3", "-1 0 ", "x"}));
  EXPECT_TRUE(sessionListElements({}).empty());
}

TEST(SessionText, LogonUserFormsGiveUserAndDomain) {
  const struct {
    const char* text;
    std::string user;
    std::optional<std::string> domain;
  } cases[] = {{"operator@corp.example", "operator@corp.example", std::nullopt},
               {"CORP\\operator", "operator", "CORP"},
               {"operator", "operator", "."},
               {"CORP\\op@corp.example", "CORP\\op@corp.example", std::nullopt}, // the at-sign form comes first
               {"A\\B\\c", "B\\c", "A"},
               {"\\operator", "operator", ""},
               {"", "", "."}};
  for (const auto& c : cases) {
    const LogonAccount split = splitLogonUser(c.text);
    EXPECT_EQ(split.user, c.user) << c.text;
    EXPECT_EQ(split.domain, c.domain) << c.text;
  }
}
