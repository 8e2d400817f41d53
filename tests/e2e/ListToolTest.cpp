// The installed gatewd-list run as a sysop runs it: in the door directory,
// with a drive letter from the environment and GATEWD_LOG, its exit status,
// what it prints, and the call log naming the account that ran it.
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/CallFiles.h"
#include "support/TempDir.h"

namespace gw::e2e {
namespace {

struct Ran {
  int status;
  std::string out, err;
};

// Runs the built gatewd-list in `cwd` with `env` added to the environment,
// its standard output to `stdoutPath` if given.
Ran RunList(const test::TempDir& scratch, const std::string& cwd, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env, const std::string& stdoutPath = "") {
  const char* bin = std::getenv("GATEWD_BIN_DIR");
  const std::string program = std::string(bin != nullptr ? bin : ".") + "/gatewd-list";
  const std::string outPath = stdoutPath.empty() ? scratch.Path() + "/out" : stdoutPath;
  const std::string errPath = scratch.Path() + "/err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(120);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(121);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, scratch.Read("out"), scratch.Read("err")};
}

TEST(ListTool, RunInTheDoorDirectoryWithADriveLetterAndTheCallLog) {
  test::TempDir scratch(test::TempDir::Enter::kNo);
  test::TempDir door(test::TempDir::Enter::kNo);
  test::TempDir drive(test::TempDir::Enter::kNo);
  door.Write("GATEWD1.CFG", "Sam Sysop\r\nD:\\GATE\\GATEWD.LST\r\n\r\n1\r\n");
  door.Write("LOCAL.CFG", "Sam Sysop\r\nlocal.lst\r\n\r\n2\r\n");
  drive.Write("gate/gatewd.lst", "");
  const std::string log = scratch.Path() + "/calls.log";
  const std::map<std::string, std::string> env = {{"GATEWD_DRIVE_D", drive.Path()}, {"GATEWD_LOG", log}};
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  const std::string list = drive.Path() + "/gate/gatewd.lst";

  struct Step {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // err: its first line
  };
  const std::vector<Step> steps = {
      {{"gatewd1.cfg", "add", "jane", "caller"}, 0, "Jane Caller added (record 1)\n", ""},
      {{"gatewd1.cfg", "add", "élodie"}, 0, "élodie added (record 2)\n", ""},
      {{"gatewd1.cfg", "show"}, 0, "1  Jane Caller\n2  élodie\n", ""},
      {{"gatewd1.cfg", "remove", "jane caller"}, 0, "Jane Caller removed (was record 1)\n", ""},
      {{"gatewd1.cfg", "remove", "jane caller"}, 1, "", "gatewd-list: Jane Caller is not on the list " + list},
      {{"gatewd1.cfg", "count"}, 0, "1\n", ""},
      {{"gatewd1.cfg", "check"}, 0, list + ": 1 records, sound\n", ""},
      {{"gatewd1.cfg", "sort"}, 2, "", "gatewd-list: no such command: sort"},
      {{"--help"}, 0, "usage: gatewd-list CONFIG show | count | export | check\n", ""},
  };
  for (const Step& step : steps) {
    const Ran r = RunList(scratch, door.Path(), step.args, env);
    const std::string what = step.args.size() > 1 ? step.args[1] : step.args[0];
    EXPECT_EQ(r.status, step.status) << what << "\n" << r.err;
    EXPECT_EQ(r.out.substr(0, step.out.size()), step.out) << what;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), step.err) << what;
  }
  EXPECT_EQ(drive.Read("gate/gatewd.lst"), std::string("\x82lodie") + std::string(29, ' '));
  EXPECT_FALSE(door.Exists("GATE-LST.TMP"));

  const std::string logged = scratch.Read("calls.log");
  const std::string by = " by " + std::string(pw->pw_name) + "\n";
  EXPECT_NE(logged.find(" gatewd-list: Jane Caller added to " + list + by), std::string::npos) << logged;
  EXPECT_NE(logged.find(" gatewd-list: Jane Caller removed from " + list + by), std::string::npos) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 3) << logged;

  // A relative list is the door's current directory's, as the door finds it,
  // not the configuration's directory.
  const Ran local = RunList(scratch, scratch.Path(), {door.Path() + "/LOCAL.CFG", "add", "Ann Able"}, env);
  EXPECT_EQ(local.status, 0) << local.err;
  EXPECT_TRUE(scratch.Exists("local.lst"));
  EXPECT_FALSE(door.Exists("local.lst"));
}

// What show, count, export and check write is their result: output that
// cannot be written (a full disk) is a failure, not an export of nothing.
// An add is done whether or not its line is written.
TEST(ListTool, OutputThatCannotBeWrittenIsAFailure) {
  test::TempDir scratch(test::TempDir::Enter::kNo);
  test::TempDir door(test::TempDir::Enter::kNo);
  door.Write("GATEWD1.CFG", "Sam Sysop\r\nGATEWD.LST\r\n\r\n1\r\n");
  door.Write("GATEWD.LST", test::Record("Ann Able"));
  for (const char* command : {"show", "count", "export", "check"}) {
    const Ran r = RunList(scratch, door.Path(), {"gatewd1.cfg", command}, {}, "/dev/full");
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_NE(r.err.find("gatewd-list: standard output: "), std::string::npos) << command << ": " << r.err;
  }
  const Ran add = RunList(scratch, door.Path(), {"gatewd1.cfg", "add", "bob baker"}, {}, "/dev/full");
  EXPECT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(door.Read("GATEWD.LST"), test::Record("Ann Able") + test::Record("Bob Baker"));
}

}  // namespace
}  // namespace gw::e2e
