// Desktop names are one name whatever their letter case, and nothing more.
#include <gtest/gtest.h>

#include "desktop/desktop_name.h"

TEST(DesktopName, ComparedWithoutLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Default", "Default", true},   {"Default", "DEFAULT", true}, {"winlogon", "Winlogon", true},
      {"Default", "Default ", false}, {"Default", "Defaul", false}, {"", "", true},
      {"Default", "", false},         {"Desk1", "Desk2", false},    {"[x]", "{x}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sameDesktopName(c.a, c.b), c.same) << c.a << " / " << c.b;
}
