// The sysop's console socket for calls that run headless. With
// GATEWD_CONSOLE=unix:<path> the door listens on a Unix-domain socket at
// <path>, made with mode 0600 so that only the BBS's own account can
// attach. One client at a time is the attached console (the host platform
// hands it to the local console as its viewer); a second one is told so and
// let go. Without the variable nothing listens.
//
// The socket file is removed whenever the door lets go of it (the end of
// the run, the replacement by GATEEXIT), and only while it is still the
// door's own. A socket file left by a run that was killed is replaced only
// when nothing listens there; a live one, or a path that is no socket, is
// left alone and the door runs on without a console socket.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace gw {

class SysopSocket {
 public:
  // `value`: GATEWD_CONSOLE as found, null or empty for none.
  explicit SysopSocket(const char* value);
  ~SysopSocket();  // the client and the listener closed, the file removed
  SysopSocket(const SysopSocket&) = delete;
  SysopSocket& operator=(const SysopSocket&) = delete;

  // Why nothing listens although the variable asked for it; empty when it
  // listens or was not asked to.
  const std::string& Problem() const { return problem_; }
  const std::string& Path() const { return path_; }

  // The descriptors to poll: the listener and the attached client (-1 for
  // none).
  int ListenFd() const { return listenFd_; }
  int ClientFd() const { return clientFd_; }
  // Take the connections that wait: the first while none is attached
  // becomes the client (its descriptor is returned), every other one is
  // refused. -1 when no new client was attached.
  int Accept();
  // The client goes; the next connection may attach.
  void Detach();

  // Around the replacement of the program: let go of everything (the file
  // is removed), and listen again when the replacement failed.
  void Stop();
  void Restart();

 private:
  bool Listen();

  std::string path_;
  std::string problem_;
  int listenFd_ = -1;
  int clientFd_ = -1;
  struct stat made_ {};  // the socket file as bound, so that only it is removed
};

}  // namespace gw
