#include "gamehost/ssh_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/monotonic_clock.h"
#include "gamehost/caller_name.h"
#include "gamehost/door_launch.h"
#include "gamehost/host_log.h"
#include "gamehost/node_files.h"
#include "gamehost/web_origin.h"
#include "files/write_all.h"
#include "host/lines/caller_charset.h"
#include "host/lines/terminal_charset.h"

namespace {

// After the caller hangs up, how long the door has to end by itself before
// it is killed; after the door has closed its line, how long it has to exit.
constexpr int kHungUpDoorMs = 800;
constexpr int kClosedDoorMs = 2000;
// How long the client has to answer the channel's close.
constexpr int kClientCloseMs = 500;
constexpr size_t kDoorChunk = 4096;
constexpr char kGoodbye[] = "\r\n\r\nThe game host is closing. Goodbye.\r\n";
constexpr char kNameRefused[] = "\r\nThat name cannot play here.\r\n";

// The host hangs a call up with SIGHUP when it stops; a byte in the pipe
// wakes the pump.
volatile sig_atomic_t hostHangUps = 0;
int wakeWrite = -1;

void noteHostHangUp(int) {
  const int saved = errno;
  hostHangUps = hostHangUps + 1;
  const char byte = 1;
  (void)!write(wakeWrite, &byte, 1);
  errno = saved;
}

// The read end of the wake pipe, with the handler in place.
int catchHostHangUps() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  wakeWrite = fds[1];
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = noteHostHangUp;
  sigaction(SIGHUP, &action, nullptr);
  return fds[0];
}

int aboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// The SSH user name (UTF-8) in CP437, or empty when it is not UTF-8 or has a
// character CP437 lacks.
std::string userNameInCp437(const std::string& utf8) {
  CallerUtf8Decoder decoder;
  std::string cp437, again;
  for (unsigned char b : utf8)
    if (int c = decoder.feed(b); c >= 0) cp437 += static_cast<char>(c);
  for (unsigned char c : cp437) {
    uint8_t bytes[4];
    again.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(callerEncodeUtf8(c, bytes)));
  }
  return again == utf8 ? cp437 : std::string();
}

std::string withoutOuterBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class SshCall {
 public:
  SshCall(const HostSettings& settings, const NodeCallState& state, int node)
      : settings_(settings), socket_(state.socket), label_("node " + std::to_string(node)), peer_(state.peer),
        node_(node) {}

  [[noreturn]] void serve(const SshHostKey& hostKey) {
    wakeRead_ = catchHostHangUps();
    if (wakeRead_ < 0 || !openDoorLine()) refuse("cannot make the door's line: " + std::string(std::strerror(errno)));
    if (std::string why = handshake(hostKey); !why.empty()) refuse(why);
    const std::string name = checkedCallerName(userNameInCp437(user_));
    if (name.empty()) {
      ssh_channel_write(channel_, kNameRefused, sizeof kNameRefused - 1);
      closeChannel(1);
      refuse("the name \"" + printableHeader(user_) + "\" cannot play here");
    }
    const CharsetChoice charset = charsetForCaller(settings_.charset, term_);
    hostLog(label_ + ": " + peer_ + " " + terminalText() + ", " + charset.reason);
    startDoor(name, charset.charset);
    pump();
    finish();
  }

 private:
  [[noreturn]] void refuse(const std::string& why) {
    hostLog(label_ + ": " + peer_ + " refused: " + why);
    _exit(0);
  }

  std::string seconds() const { return std::to_string(settings_.silenceSeconds) + " s"; }

  std::string terminalText() const {
    if (!pty_) return "ssh without a pty";
    return "ssh terminal \"" + term_ + "\" " + std::to_string(columns_) + "x" + std::to_string(rows_);
  }

  bool openDoorLine() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    doorFd_ = aboveStandardDescriptors(pair[0]);
    doorEnd_ = aboveStandardDescriptors(pair[1]);
    return doorFd_ >= 0 && doorEnd_ >= 0;
  }

  // What the client began with when that is no SSH banner ("SSH-2.0-..."),
  // else empty. Only bytes already there are peeked at, for the log (libssh
  // reads them): some clients wait for the server's banner first.
  std::string junkBanner() const {
    pollfd ready{socket_, POLLIN, 0};
    char first[64];
    if (poll(&ready, 1, 0) <= 0) return {};
    const ssize_t n = recv(socket_, first, sizeof first, MSG_PEEK | MSG_DONTWAIT);
    if (n <= 0) return {};
    const std::string bytes(first, static_cast<size_t>(n));
    if (std::string("SSH-").compare(0, std::min<size_t>(4, bytes.size()), bytes, 0, 4) == 0) return {};
    return bytes.substr(0, bytes.find_first_of("\r\n"));
  }

  // The key exchange, the user name and the channel up to its shell
  // request, all within the silence limit; empty, else why not.
  std::string handshake(const SshHostKey& hostKey) {
    const int64_t deadline = monotonicMs() + int64_t{settings_.silenceSeconds} * 1000;
    if (std::string junk = junkBanner(); !junk.empty())
      return "no SSH banner (it began \"" + printableHeader(junk) + "\")";
    ssh_bind bind = ssh_bind_new();
    session_ = ssh_new();
    // The bind takes the key over; this process ends without freeing either.
    if (!bind || !session_ || ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, hostKey.key()) != SSH_OK ||
        ssh_bind_accept_fd(bind, session_, socket_) != SSH_OK)
      return "cannot start SSH";
    long timeout = settings_.silenceSeconds;
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_set_auth_methods(session_, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY);
    setServerCallbacks();
    if (ssh_handle_key_exchange(session_) != SSH_OK) {
      if (monotonicMs() >= deadline) return "no SSH key exchange within " + seconds();
      if (!ssh_get_clientbanner(session_)) return "no SSH banner";
      return "SSH key exchange failed (" + printableHeader(ssh_get_error(session_)) + ")";
    }
    event_ = ssh_event_new();
    ssh_event_add_session(event_, session_);
    while (!shell_) {
      const int64_t left = deadline - monotonicMs();
      if (left <= 0) return "no SSH session opened within " + seconds();
      if (hostHangUps) return "the host is closing";
      ssh_event_dopoll(event_, static_cast<int>(left));
      if (hungUp()) return "hung up during the SSH set-up";
    }
    return {};
  }

  bool hungUp() const {
    return callerGone_ || (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0 ||
           !ssh_is_connected(session_);
  }

  void startDoor(const std::string& name, CallerCharset charset) {
    NodeSite site{settings_.gameDir, settings_.bbsName, settings_.sysopName};
    NodeCall call{node_, doorEnd_, name, settings_.minutes};
    std::string error;
    const std::string config = writeNodeFiles(site, call, error);
    if (config.empty()) {
      static constexpr char kSorry[] = "\r\nSorry, the game could not be started.\r\n";
      ssh_channel_write(channel_, kSorry, sizeof kSorry - 1);
      closeChannel(1);
      refuse(error);
    }
    hostLog(label_ + ": " + peer_ + " plays as \"" + withoutOuterBlanks(user_) + "\"");
    door_ = fork();
    if (door_ == 0) {
      signal(SIGHUP, SIG_DFL);
      DoorCommand door{settings_.door, settings_.gameDir, config, charset, hostLogDescriptor()};
      door.node = node_;
      door.telnet = false;
      execDoor(door, doorEnd_);
    }
    close(doorEnd_);
    if (door_ < 0) {
      closeChannel(1);
      refuse("cannot start the door: " + std::string(std::strerror(errno)));
    }
  }

  // Moves bytes both ways until the caller hangs up or the door closes its
  // line.
  void pump() {
    ssh_event_add_fd(event_, doorFd_, POLLIN, onDoorBytes, this);
    ssh_event_add_fd(event_, wakeRead_, POLLIN, onWake, this);
    while (!doorGone_ && !hungUp()) {
      passOnHostHangUps();
      ssh_event_dopoll(event_, -1);
    }
  }

  // The host's stop: the caller is told once, the door hung up each time.
  void passOnHostHangUps() {
    if (hostHangUps == hangUpsPassed_) return;
    if (hangUpsPassed_ == 0) ssh_channel_write(channel_, kGoodbye, sizeof kGoodbye - 1);
    hangUpsPassed_ = hostHangUps;
    kill(door_, SIGHUP);
  }

  // Ends with the door's exit code, which the host logs.
  [[noreturn]] void finish() {
    int status = 0;
    if (doorGone_) {
      status = endDoor(kClosedDoorMs);
      closeChannel(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    } else {
      close(doorFd_);
      kill(door_, SIGHUP);
      status = endDoor(kHungUpDoorMs);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }

  // Waits up to waitMs for the door to end, then kills it; its status.
  int endDoor(int waitMs) {
    const int64_t deadline = monotonicMs() + waitMs;
    int status = 0;
    while (waitpid(door_, &status, WNOHANG) == 0) {
      if (monotonicMs() >= deadline) {
        kill(door_, SIGKILL);
        waitpid(door_, &status, 0);
        break;
      }
      poll(nullptr, 0, 10);
    }
    return status;
  }

  // Ends the call as a server does: the exit status, EOF and close, then a
  // short wait for the client's own close, so that it ends without an
  // error of its own.
  void closeChannel(int exitStatus) {
    ssh_channel_request_send_exit_status(channel_, exitStatus);
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
    const int64_t deadline = monotonicMs() + kClientCloseMs;
    for (int64_t left; !hungUp() && (left = deadline - monotonicMs()) > 0;)
      ssh_event_dopoll(event_, static_cast<int>(left));
    ssh_disconnect(session_);
  }

  // --- libssh's callbacks -------------------------------------------------

  void setServerCallbacks() {
    ssh_callbacks_init(&server_);
    server_.userdata = this;
    server_.auth_none_function = [](ssh_session, const char* user, void* self) {
      return of(self).authenticated(user);
    };
    server_.auth_password_function = [](ssh_session, const char* user, const char*, void* self) {
      return of(self).authenticated(user);
    };
    server_.auth_pubkey_function = [](ssh_session, const char* user, ssh_key_struct*, char state, void* self) {
      if (state == SSH_PUBLICKEY_STATE_NONE) return static_cast<int>(SSH_AUTH_SUCCESS);  // the key would do
      return state == SSH_PUBLICKEY_STATE_VALID ? of(self).authenticated(user) : static_cast<int>(SSH_AUTH_DENIED);
    };
    server_.channel_open_request_session_function = [](ssh_session, void* self) { return of(self).openChannel(); };
    ssh_set_server_callbacks(session_, &server_);
  }

  static SshCall& of(void* self) { return *static_cast<SshCall*>(self); }

  // Any method passes: the user name is only the name to play under.
  int authenticated(const char* user) {
    user_ = user ? user : "";
    authenticated_ = true;
    return SSH_AUTH_SUCCESS;
  }

  ssh_channel openChannel() {
    if (!authenticated_ || channel_) return nullptr;
    channel_ = ssh_channel_new(session_);
    if (!channel_) return nullptr;
    ssh_callbacks_init(&channelCallbacks_);
    channelCallbacks_.userdata = this;
    channelCallbacks_.channel_pty_request_function = [](ssh_session, ssh_channel, const char* term, int columns,
                                                        int rows, int, int, void* self) {
      return of(self).ptyRequest(term, columns, rows);
    };
    channelCallbacks_.channel_pty_window_change_function = [](ssh_session, ssh_channel, int columns, int rows, int,
                                                              int, void* self) {
      of(self).columns_ = columns;
      of(self).rows_ = rows;
      return 0;
    };
    channelCallbacks_.channel_shell_request_function = [](ssh_session, ssh_channel, void* self) {
      of(self).shell_ = true;
      return 0;
    };
    channelCallbacks_.channel_data_function = [](ssh_session, ssh_channel, void* data, uint32_t length, int,
                                                 void* self) { return of(self).fromCaller(data, length); };
    channelCallbacks_.channel_eof_function = [](ssh_session, ssh_channel, void* self) {
      of(self).callerGone_ = true;
    };
    channelCallbacks_.channel_close_function = [](ssh_session, ssh_channel, void* self) {
      of(self).callerGone_ = true;
    };
    ssh_set_channel_callbacks(channel_, &channelCallbacks_);
    return channel_;
  }

  int ptyRequest(const char* term, int columns, int rows) {
    term_ = printableHeader(term ? term : "");
    columns_ = columns;
    rows_ = rows;
    pty_ = true;
    return 0;
  }

  // The caller's keys go to the door as they are.
  int fromCaller(const void* data, uint32_t length) {
    if (!doorGone_ && !writeAll(doorFd_, data, length)) doorGone_ = true;
    return static_cast<int>(length);
  }

  static int onDoorBytes(socket_t fd, int, void* self) {
    SshCall& call = of(self);
    char bytes[kDoorChunk];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n > 0) {
      if (ssh_channel_write(call.channel_, bytes, static_cast<uint32_t>(n)) == SSH_ERROR) call.callerGone_ = true;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      call.doorGone_ = true;
    }
    return 0;
  }

  static int onWake(socket_t fd, int, void*) {
    char drain[64];
    while (read(fd, drain, sizeof drain) > 0) {
    }
    return 0;
  }

  const HostSettings& settings_;
  int socket_;
  std::string label_, peer_;
  int node_;
  int wakeRead_ = -1;
  int doorFd_ = -1;   // the pump's end of the door's line
  int doorEnd_ = -1;  // the door's end
  pid_t door_ = -1;
  ssh_session session_ = nullptr;
  ssh_event event_ = nullptr;
  ssh_channel channel_ = nullptr;
  ssh_server_callbacks_struct server_{};
  ssh_channel_callbacks_struct channelCallbacks_{};
  std::string user_, term_;
  int columns_ = 0, rows_ = 0;
  bool authenticated_ = false, pty_ = false, shell_ = false;
  bool callerGone_ = false, doorGone_ = false;
  sig_atomic_t hangUpsPassed_ = 0;
};

}  // namespace

void serveSshCall(const HostSettings& settings, const SshHostKey& hostKey, const NodeCallState& state, int node) {
  SshCall(settings, state, node).serve(hostKey);
}
