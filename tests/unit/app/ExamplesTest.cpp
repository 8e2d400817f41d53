// The sample door directory reads as a sysop would expect.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/DropFile.h"
#include "app/ModeratorConfig.h"
#include "fake/FakePlatform.h"

namespace gw {
namespace {

class Examples : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(__FILE__).parent_path() / "../../../examples");
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  std::filesystem::path old_;
};

TEST_F(Examples, DropFilesAreLocalCallsBesideTheirRemoteOnes) {
  struct {
    const char* dir;
    const char* path;
    const char* caller;
    const char* port;
  } const cases[] = {
      {".", "DORINFO1.DEF", "JANE CALLER", "0"},  {".", "DOOR.SYS", "BAD CALLER", "0"},
      {".", "INFO.BBS", "Sam Sysop", "0"},        {".", "CALLINFO.BBS", "ANDY ANSI", "0"},
      {".", "SFDOOR.DAT", "SUE SPARK", "0"},      {".", "CHAIN.TXT", "WES WIRE", "0"},
      {".", "PCBOARD.SYS", "PETRA PAGE", "0"},    {".", "DOOR32.SYS", "Dora Thirtytwo", "0"},
      {"remote", "DORINFO1.DEF", "JANE CALLER", "1"},
      {"remote", "DOOR.SYS", "BAD CALLER", "1"},  {"remote", "INFO.BBS", "Sam Sysop", "1"},
  };
  fake::FakePlatform platform;
  const std::filesystem::path examples = std::filesystem::current_path();
  for (const auto& c : cases) {
    std::filesystem::current_path(examples / c.dir);
    const DoorSession s = readDropFile(c.path, platform);
    EXPECT_EQ(s.callerName, c.caller) << c.dir << "/" << c.path;
    EXPECT_EQ(s.commPort, c.port) << c.dir << "/" << c.path;
  }
}

// The moderator's menu may have changed the list (a sysop trying the sample
// here rather than through try.sh): only its form is the sample's.
TEST_F(Examples, ConfigurationAndListRead) {
  const DosFiles files;
  const ModeratorConfig config = readModeratorConfig("Gatewd1.cfg", files);
  EXPECT_EQ(config.moderatorName, "Sam Sysop");
  EXPECT_EQ(accessMode(config), AccessMode::kDeny);
  if (files.FEXIST(config.listPath)) {
    EXPECT_EQ(std::filesystem::file_size(config.listPath) % 35, 0u);
  }
}

}  // namespace
}  // namespace gw
