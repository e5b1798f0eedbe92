#pragma once
// A caller on OpenSSH's ssh client, run as a person runs it: in a pty of
// 80x25 with TERM set, asking the far side for a pty of its own or (-T) for
// none. The caller keeps every byte it receives.

#include <sys/types.h>

#include <string>

class SshClient {
 public:
  struct Options {
    std::string user = "Night Owl";
    std::string term = "ansi";
    bool requestPty = true;
  };

  SshClient() = default;
  ~SshClient();
  SshClient(const SshClient&) = delete;
  SshClient& operator=(const SshClient&) = delete;

  // Connects to 127.0.0.1 on port; false when ssh cannot be started.
  bool start(int port, const Options& options);
  // Reads until text arrives after everything an earlier wait found; false
  // when the connection ends or timeoutMs pass first.
  bool waitFor(const std::string& text, int timeoutMs);
  // What arrived between the ends of the last two successful waits.
  const std::string& lastStretch() const { return stretch_; }
  void type(const std::string& keys);
  // Reads until ssh ends; its exit code, or -1 when it has not ended in time.
  int waitExit(int timeoutMs);
  // Kills the client: its TCP connection drops without a word.
  void kill();

  std::string received;

 private:
  // Takes what arrives within waitMs; false once the pty is closed.
  bool read(int waitMs);

  pid_t pid_ = -1;
  int pty_ = -1;
  int status_ = -1;
  size_t seen_ = 0;
  std::string stretch_;
};
