// DOS process services on the host: the replacement of the door by another
// program (execve in the same process, the caller's line kept open) and the
// sysop's command processor, run on the local console while the door waits.
// What has to be handed back around them (the terminal, the line settings,
// the signals) comes in as hooks from the platform that owns those things.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/files/DosFiles.h"

namespace gw {

struct ProcessHooks {
  std::function<void()> beforeShell;      // the console to the shell
  std::function<void()> afterShell;       // and back to the door
  std::function<void()> beforeExec;       // console, line and signals as found
  std::function<void()> afterFailedExec;  // ours again
  std::function<void()> inChild;          // async-signal-safe: signals as found
  std::function<std::vector<int>()> lineFds;  // kept open across the replacement
};

class HostProcess : public ProcessServices {
 public:
  // The local console's descriptors, -1 for none. The program that replaces
  // the door is found through `files`, as every other DOS name; `shell` is
  // the sysop's command processor (COMSPEC, else SHELL, see HostConfig.h).
  HostProcess(int consoleIn, int consoleOut, const DosFiles& files, ProcessHooks hooks,
              std::string shell = "/bin/sh");

  void ReplaceWith(const std::string& dosName) override;
  void RunShell() override;

 private:
  int consoleIn_;
  int consoleOut_;
  const DosFiles& files_;
  ProcessHooks hooks_;
  std::string shell_;
};

}  // namespace gw
