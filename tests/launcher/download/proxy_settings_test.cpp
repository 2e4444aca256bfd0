// The working proxy (first settings win, unusable ones are never recorded) and the "DetectedProxy"
// file written from it.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/proxy_settings.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The working proxy is state shared by the whole test program, so the fixture clears it before and
// after each test; every test starts with nothing recorded and leaves nothing behind.
class ProxySettingsTest : public ::testing::Test {
protected:
  void SetUp() override { forgetWorkingProxy(); }
  void TearDown() override { forgetWorkingProxy(); }
};

TEST_F(ProxySettingsTest, FirstRecordedSettingsStay) {
  // The first save returns true. A second save with other values returns false, and the first list
  // and its bypass list both stay recorded.
  EXPECT_TRUE(saveWorkingProxy(std::string("first:1"), std::string("<local>")));
  EXPECT_FALSE(saveWorkingProxy(std::string("second:2"), std::nullopt));
  ASSERT_TRUE(workingProxy());
  EXPECT_EQ(workingProxy()->proxyList, "first:1");
  EXPECT_EQ(workingProxy()->proxyBypassList, "<local>");
}

TEST_F(ProxySettingsTest, UnusableSettingsAreNeverRecorded) {
  struct Case {
    std::optional<std::string> list;
    std::optional<std::string> bypass;
  };
  // The refused cases are a missing list, an empty list, a list broken by CR LF or ending in LF,
  // and a carriage return inside the bypass list. After each one, workingProxy() still reports
  // nothing.
  for (const Case& c : {Case{std::nullopt, std::string("<local>")}, Case{std::string(""), std::nullopt},
                        Case{std::string("a:1\r\nb:2"), std::nullopt}, Case{std::string("a:1\n"), std::nullopt},
                        Case{std::string("a:1"), std::string("x\ry")}}) {
    EXPECT_FALSE(saveWorkingProxy(c.list, c.bypass));
    EXPECT_FALSE(workingProxy());
  }
  // A refused setting leaves room for a sound one afterwards.
  EXPECT_TRUE(saveWorkingProxy(std::string("sound:1"), std::nullopt));
}

TEST_F(ProxySettingsTest, DetectedProxyFileHoldsTheWorkingProxyExactly) {
  struct Case {
    std::optional<std::string> bypass;
    std::string expected;
  };
  // Without a bypass list the file holds just the list. With one, it holds the list, CR LF, then
  // the bypass list, with no line break at the end.
  for (const Case& c : {Case{std::nullopt, "proxy.example:3128"},
                        Case{std::string("<local>;*.corp"), "proxy.example:3128\r\n<local>;*.corp"}}) {
    forgetWorkingProxy();
    TempFolder folder;
    // The old content is longer than either expected text, so an exact match also proves the file
    // is cut to the new length and not overwritten in place.
    writeWholeFile(folder.path() / "DetectedProxy", "an older, longer proxy setting\r\nwith a bypass");
    ASSERT_TRUE(saveWorkingProxy(std::string("proxy.example:3128"), c.bypass));
    writeDetectedProxyFile(folder.launcherPath("DetectedProxy"));
    EXPECT_EQ(readWholeFile(folder.path() / "DetectedProxy"), c.expected);
  }
}

TEST_F(ProxySettingsTest, NoWorkingProxyDeletesTheFileAndAnUnwritablePathIsLeftAlone) {
  TempFolder folder;
  writeWholeFile(folder.path() / "DetectedProxy", "old:1");
  // SetUp forgot the working proxy, so the write removes the existing file instead of filling it.
  writeDetectedProxyFile(folder.launcherPath("DetectedProxy"));
  EXPECT_FALSE(fs::exists(folder.path() / "DetectedProxy"));

  ASSERT_TRUE(saveWorkingProxy(std::string("proxy.example:3128"), std::nullopt));
  fs::create_directory(folder.path() / "AFolder");
  // The target is a folder. The write must fail quietly and leave the folder as it is.
  writeDetectedProxyFile(folder.launcherPath("AFolder"));
  EXPECT_TRUE(fs::is_directory(folder.path() / "AFolder"));
}

} // namespace
