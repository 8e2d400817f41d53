// The host's settings as main reads them from an environment list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/DosFiles.h"
#include "platform/host/HostConfig.h"
#include "support/TempDir.h"

namespace gw {
namespace {

HostConfig Read(std::vector<const char*> env) {
  env.push_back(nullptr);
  return ReadHostConfig(env.data());
}

TEST(HostConfig, EveryPortFromZeroAndNothingElse) {
  const HostConfig c = Read({"GATEWD_COM0=stdio", "GATEWD_COM1=", "GATEWD_COM12=fd:4", "GATEWD_COMX=stdio",
                             "GATEWD_COM=stdio", "GATEWD_COM1X=stdio", "PATH=/bin", "GATEWD_CONSOLE=unix:/s",
                             "GATEWD_LOG=/var/log/g", "GATEWD_CHARSET=auto"});
  EXPECT_EQ(c.ports, (std::map<int, std::string>{{0, "stdio"}, {1, ""}, {12, "fd:4"}}));
  EXPECT_STREQ(c.PortValue(0), "stdio");
  EXPECT_STREQ(c.PortValue(1), "");
  EXPECT_EQ(c.PortValue(2), nullptr);
  EXPECT_EQ(c.console, "unix:/s");
  EXPECT_EQ(c.log, "/var/log/g");
  EXPECT_EQ(c.charset, "auto");
  EXPECT_FALSE(Read({}).charset.has_value());
}

TEST(HostConfig, DrivesReachTheFiles) {
  test::TempDir dir;
  const std::string q = "GATEWD_DRIVE_Q=" + dir.Path();
  const HostConfig c = Read({q.c_str(), "GATEWD_DRIVE_R=", "GATEWD_DRIVE_s=/x", "GATEWD_DRIVE_TT=/x"});
  EXPECT_EQ(c.drives, (std::map<char, std::string>{{'Q', dir.Path()}}));
  dir.Write("list.dat", "");
  EXPECT_EQ(DosFiles(c.drives).HostPath("Q:\\LIST.DAT"), dir.Path() + "/list.dat");
}

}  // namespace
}  // namespace gw
