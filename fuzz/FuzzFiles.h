// What the fuzz targets share: a scratch directory that is the
// current directory for the whole fuzzing run (entered by the fuzzer's
// initialisation hook defined here), and the input written there as a file
// under the name its reader looks for. Included by one source per target.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace gw::fuzz {

// Makes a fresh directory the current directory, in memory where the host
// has /dev/shm (the list's removal syncs its copy), otherwise under /tmp; it
// is removed when the fuzzer exits.
inline void EnterScratchDir() {
  char shm[] = "/dev/shm/gw-fuzz-XXXXXX";
  char tmp[] = "/tmp/gw-fuzz-XXXXXX";
  char* name = ::mkdtemp(shm);
  if (name == nullptr) name = ::mkdtemp(tmp);
  if (name == nullptr || ::chdir(name) != 0) std::abort();
  static std::string path;  // for the exit handler, set once before fuzzing starts
  path = name;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  });
}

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

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A finding: libFuzzer keeps the input and reports the crash.
inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A line of a text file never holds a line end or the end-of-file byte.
inline bool HasLineEnd(const std::string& text) { return text.find_first_of("\r\n\x1a") != std::string::npos; }

}  // namespace gw::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gw::fuzz::EnterScratchDir();
  return 0;
}
