#pragma once
// What the game host's benchmarks share about a caller: the lit digits of a
// computer's turn, and an SSH session taken step by step without blocking.

#include <cstddef>
#include <string>
#include <vector>

#include <libssh/libssh.h>

namespace bench {

// The lit digits of the computer's turn between from and to: each lit cell
// is drawn in red ("41m") with its digit.
inline std::vector<char> litDigits(const std::string& s, size_t from, size_t to) {
  std::vector<char> digits;
  for (size_t at = s.find("41m", from); at != std::string::npos && at < to; at = s.find("41m", at + 1))
    if (at + 3 < s.size() && s[at + 3] >= '1' && s[at + 3] <= '9') digits.push_back(s[at + 3]);
  return digits;
}

enum class SshStep { Connect, Logon, Channel, Pty, Shell, Open };

// Takes a non-blocking session's steps, up to an open shell on an 80x25
// ansi pty, as far as the host's answers allow; false on failure. The
// channel is made at the logon.
inline bool advanceSshSession(ssh_session session, ssh_channel& channel, SshStep& step) {
  for (;;) {
    int rc = SSH_OK;
    switch (step) {
      case SshStep::Connect: rc = ssh_connect(session); break;
      case SshStep::Logon:
        rc = ssh_userauth_none(session, nullptr);
        rc = rc == SSH_AUTH_SUCCESS ? SSH_OK : rc == SSH_AUTH_AGAIN ? SSH_AGAIN : SSH_ERROR;
        if (rc == SSH_OK && !(channel = ssh_channel_new(session))) rc = SSH_ERROR;
        break;
      case SshStep::Channel: rc = ssh_channel_open_session(channel); break;
      case SshStep::Pty: rc = ssh_channel_request_pty_size(channel, "ansi", 80, 25); break;
      case SshStep::Shell: rc = ssh_channel_request_shell(channel); break;
      case SshStep::Open: return true;
    }
    if (rc == SSH_AGAIN) return true;
    if (rc != SSH_OK) return false;
    step = static_cast<SshStep>(static_cast<int>(step) + 1);
  }
}

}  // namespace bench
