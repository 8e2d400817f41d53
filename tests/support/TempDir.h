// A fresh directory, removed with everything in it when the object goes;
// an entered one is also the current directory while the object lives.
// Shared by the unit, end-to-end, benchmark and fuzz code.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace gw::test {

class TempDir {
 public:
  enum class Enter { kNo, kYes };

  explicit TempDir(Enter enter = Enter::kYes, const std::string& parent = "/tmp") {
    std::string name = parent + "/gatewd-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
    if (enter == Enter::kYes) {
      old_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~TempDir() {
    std::error_code ec;
    if (!old_.empty()) std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }

  // Writes `bytes` to `name` (relative to this directory), making folders.
  void Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path p = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // The file's bytes; empty when it is missing.
  std::string Read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::path(path_) / name);
  }

 private:
  std::string path_;
  std::filesystem::path old_;
};

// A fresh directory on another file system than the current directory
// (/dev/shm on most Linux hosts), removed afterwards. Path() is empty when
// the host has no such file system.
class OtherFileSystemDir {
 public:
  OtherFileSystemDir() {
    struct stat here, shm;
    if (::stat(".", &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) return;
    try {
      dir_.emplace(TempDir::Enter::kNo, "/dev/shm");
    } catch (const std::runtime_error&) {
      // no room there: Path() stays empty
    }
  }

  const std::string& Path() const { return dir_ ? dir_->Path() : none_; }
  std::string Read(const std::string& name) const { return dir_ ? dir_->Read(name) : ""; }

 private:
  std::optional<TempDir> dir_;
  std::string none_;
};

}  // namespace gw::test
