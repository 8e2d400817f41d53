// DOS process services: replacing the program by another, and the command
// processor for the sysop's shell.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace gw {

class ProcessServices {
 public:
  virtual ~ProcessServices() = default;
  // Replace this program by `dosName` (looked up in the current directory by
  // the DOS file-name rule), keeping the caller's line up. Returns only by
  // raising DosError when the program cannot be started (53 when missing).
  virtual void ReplaceWith(const std::string& dosName) = 0;
  // Run the command processor on the local console and wait until it ends.
  // Raises DosError 7 (out of memory) or 5 (any other reason) when it cannot
  // be started.
  virtual void RunShell() = 0;

  // Said once the terminal is given back, just before a replacement: the
  // door's own end never comes then.
  void SetLastWords(std::function<void()> words) { lastWords_ = std::move(words); }

 protected:
  std::function<void()> lastWords_;
};

}  // namespace gw
