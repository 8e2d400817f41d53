// The sample door directory reads as a sysop would expect.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AccessList.h"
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

TEST_F(Examples, EveryDropFileIsALocalCall) {
  struct {
    const char* path;
    const char* caller;
  } const cases[] = {
      {"DORINFO1.DEF", "JANE CALLER"}, {"DOOR.SYS", "BAD CALLER"},  {"INFO.BBS", "Sam Sysop"},
      {"CALLINFO.BBS", "ANDY ANSI"},   {"SFDOOR.DAT", "SUE SPARK"}, {"CHAIN.TXT", "WES WIRE"},
      {"PCBOARD.SYS", "PETRA PAGE"},   {"DOOR32.SYS", "Dora Thirtytwo"},
  };
  fake::FakePlatform platform;
  for (const auto& c : cases) {
    const DoorSession s = readDropFile(c.path, DosFiles(), platform);
    EXPECT_EQ(s.callerName, c.caller) << c.path;
    EXPECT_EQ(s.commPort, "0") << c.path;
  }
}

TEST_F(Examples, ConfigurationAndListReadWithoutChanges) {
  const DosFiles files;
  const ModeratorConfig config = readModeratorConfig("Gatewd1.cfg", files);
  EXPECT_EQ(config.moderatorName, "Sam Sysop");
  EXPECT_EQ(accessMode(config), AccessMode::Deny);
  ASSERT_TRUE(files.FEXIST(config.listPath));
  AccessList list(files, config.listPath);
  EXPECT_EQ(list.countRecords(), 2);
  EXPECT_TRUE(list.contains("Bad Caller"));
  EXPECT_TRUE(list.contains("Pesky Pete"));
}

}  // namespace
}  // namespace gw
