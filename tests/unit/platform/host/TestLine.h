// A caller's line for the driver tests, with real descriptors: a socket
// pair handed down as fd:N, a pair of pipes on standard input and output
// (`stdio`), or a pty the driver opens as its tty. The test holds the
// caller's end.
#pragma once

#include <string>

namespace gw::test {

enum class LineKind { kSocket, kPipes, kPty };
const char* Name(LineKind kind);

class TestLine {
 public:
  explicit TestLine(LineKind kind);
  ~TestLine();
  TestLine(const TestLine&) = delete;
  TestLine& operator=(const TestLine&) = delete;

  LineKind Kind() const { return kind_; }
  const std::string& PortValue() const { return value_; }  // for GATEWD_COM<n>
  int DoorFd() const { return doorFd_; }  // the handed-down descriptor (-1 for a pty)

  // The caller types, and reads what the door sent (waits up to `ms`).
  void CallerSends(const std::string& bytes) const;
  std::string CallerReads(size_t count, int ms = 1000) const;
  // True when the caller's end sees the line end (EOF, hang-up, error).
  bool CallerSeesEnd(int ms = 1000) const;
  // The caller's end goes away.
  void CallerHangsUp();
  int CallerReadFd() const { return callerIn_; }
  int CallerWriteFd() const { return callerOut_; }

 private:
  LineKind kind_;
  std::string value_;
  int doorFd_ = -1;
  int callerIn_ = -1;   // what the door sent arrives here
  int callerOut_ = -1;  // what the caller types goes here
  int saved0_ = -1;
  int saved1_ = -1;
};

}  // namespace gw::test
