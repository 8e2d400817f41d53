// For the targets that read files: a scratch directory that is the current
// directory for the whole fuzzing run, since the drop files of most kinds
// are known only by a bare name, and the input written there under the
// name its reader looks for. Included by one source per target: it defines
// the fuzzer's initialisation hook, which also turns the paths on the
// command line (corpus folders, files to run, where findings go) into
// absolute ones before the directory changes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempDir.h"

namespace gw::fuzz {

// Writes `bytes` to `name` in the current directory, replacing it.
inline void WriteFile(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// The command line with its paths made absolute against the directory the
// fuzzer was started in, and findings sent there unless it says otherwise.
inline std::vector<std::string> AbsoluteArguments(int argc, char** argv) {
  const std::string here = std::filesystem::current_path().string() + "/";
  auto absolute = [&](const std::string& path) { return !path.empty() && path[0] != '/' ? here + path : path; };
  std::vector<std::string> out;
  bool prefixGiven = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
      if (arg.compare(0, flag.size(), flag) == 0) {
        prefixGiven = prefixGiven || flag == "-artifact_prefix=";
        arg = flag + absolute(arg.substr(flag.size()));
      }
    }
    if (i > 0 && arg[0] != '-') arg = absolute(arg);
    out.push_back(std::move(arg));
  }
  if (!prefixGiven) out.push_back("-artifact_prefix=" + here);
  return out;
}

// Makes a fresh directory the current directory, in memory where the host
// has /dev/shm (the list's removal syncs its copy), otherwise under /tmp; it
// is removed when the fuzzer exits normally.
inline void EnterScratchDir() {
  const char* parent = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  static const test::TempDir dir(test::TempDir::Enter::kYes, parent);  // until exit
}

}  // namespace gw::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Kept for the whole run: libFuzzer reads its flags from these.
  static std::vector<std::string> args = gw::fuzz::AbsoluteArguments(*argc, *argv);
  static std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
  gw::fuzz::EnterScratchDir();
  return 0;
}
