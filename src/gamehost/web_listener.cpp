#include "gamehost/web_listener.h"

#include <fcntl.h>
#include <libwebsockets.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "base/monotonic_clock.h"
#include "gamehost/accept_backoff.h"
#include "gamehost/web_origin.h"

namespace {

// A key press, or a short paste: a frame (or message) larger than this
// closes the call.
constexpr size_t kMaxMessageBytes = 1024;
// The door's bytes go out in frames of up to this many.
constexpr size_t kFrameBytes = 4096;
// The door is not read while this much waits for a slow browser.
constexpr size_t kMaxWaitingForBrowser = 64 * 1024;
// A connection has this long to send its request and finish the upgrade.
constexpr unsigned kRequestTimeoutSecs = 10;
// A request whose headers run past this many bytes is answered with 431.
constexpr size_t kMaxRequestBytes = 8 * 1024;
// After a 431, what the client still sends is read (and dropped) this long,
// so that closing does not reset the connection before it reads the answer.
constexpr unsigned kLingerSecs = 2;

constexpr const char* kCallProtocol = "parrotone";
constexpr const char* kDoorProtocol = "parrotone-door";
constexpr const char* kListenProtocol = "parrotone-listen";
constexpr const char* kRequestProtocol = "parrotone-request";

// A connection's first request as it arrives, before the library parses
// it: only its size is checked here.
struct PendingRequest {
  int fd = -1;
  std::string bytes;
  bool refused = false;
};

// One web caller: its WebSocket and the host's end of its door's socket
// pair. Each lives until both connections have closed.
struct WebCall {
  lws* browser = nullptr;
  lws* door = nullptr;
  int doorFd = -1;
  std::string peer;  // as the log writes it
  std::string toBrowser;
  std::string toDoor;
  size_t messageBytes = 0;
  bool tooLarge = false;
  bool doorGone = false;
  bool doorPaused = false;
  bool browserClosing = false;  // the browser sent its close first
};

// The close status a WebSocket library sets when it drops a call for a
// protocol violation, in words.
const char* closeStatusName(int status) {
  switch (status) {
    case LWS_CLOSE_STATUS_PROTOCOL_ERR: return "protocol error";
    case LWS_CLOSE_STATUS_INVALID_PAYLOAD: return "invalid payload";
    case LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE: return "message too big";
    default: return "closed";
  }
}

std::string header(lws* wsi, lws_token_indexes token) {
  const int length = lws_hdr_total_length(wsi, token);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (lws_hdr_copy(wsi, text.data(), length + 1, token) < 0) return {};
  text.resize(static_cast<size_t>(length));
  return text;
}

// The browser's address, and with its port as the host's log writes it.
void peerOf(lws* wsi, std::string& address, std::string& peer) {
  sockaddr_storage from{};
  socklen_t length = sizeof from;
  char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
  if (getpeername(lws_get_socket_fd(wsi), reinterpret_cast<sockaddr*>(&from), &length) == 0)
    getnameinfo(reinterpret_cast<sockaddr*>(&from), length, host, sizeof host, port, sizeof port,
                NI_NUMERICHOST | NI_NUMERICSERV);
  address = host;
  peer = (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" + port;
}

void quietLog(int, const char*) {}

void makeNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

struct WebListener::Impl {
  WebSettings settings;
  int listener = -1;
  lws_context* context = nullptr;
  lws_vhost* vhost = nullptr;
  lws_http_mount mount{};
  lws_protocols protocols[5]{};
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> listenerClosing{false};
  lws* listening = nullptr;     // the listener's connection, until it closes
  std::atomic<int> liveCalls{0};  // WebCalls not yet deleted
  std::mutex serving;  // the thread's while it is in the library
  std::condition_variable unparked;
  std::atomic<bool> parkWanted{false};
  AcceptBackoff backoff{"web"};

  std::mutex mutex;  // guards what waits for the host, and the ready pipe
  std::vector<Caller> callers;
  std::vector<std::string> logLines;
  int ready[2] = {-1, -1};

  ~Impl() {
    for (Caller& caller : callers) close(caller.socket);
    for (int fd : ready)
      if (fd >= 0) close(fd);
  }

  static Impl& of(lws* wsi) { return *static_cast<Impl*>(lws_context_user(lws_get_context(wsi))); }

  void handToHost(Caller caller) {
    std::lock_guard<std::mutex> lock(mutex);
    callers.push_back(std::move(caller));
    signalReady();
  }
  void log(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    logLines.push_back(line);
    signalReady();
  }
  void signalReady() {
    const char byte = 1;
    if (write(ready[1], &byte, 1) < 0) {
    }  // the pipe already holds a byte
  }
  void drainReady() {
    char bytes[64];
    while (read(ready[0], bytes, sizeof bytes) > 0) {
    }
  }

  // --- the WebSocket side -------------------------------------------------

  // The upgrade: only at /ws, only from the page's own origin or one the
  // sysop allowed.
  bool upgradeAllowed(lws* wsi) {
    const std::string origin = header(wsi, WSI_TOKEN_ORIGIN);
    if (header(wsi, WSI_TOKEN_GET_URI) != "/ws") return false;
    if (originAllowed(origin, header(wsi, WSI_TOKEN_HOST), settings.origins)) return true;
    std::string address, peer;
    peerOf(wsi, address, peer);
    log("web connection from " + peer + " refused: Origin \"" + printableHeader(origin) + "\" is not the page's own");
    return false;
  }

  // A new caller: its socket pair, the host's end watched here, the door's
  // end handed to the host.
  bool openCall(lws* wsi, WebCall*& slot) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      const std::string why = std::strerror(errno);
      std::string address, peer;
      peerOf(wsi, address, peer);
      log("web connection from " + peer + " closed: no socket pair for its door: " + why);
      return false;
    }
    makeNonBlocking(pair[0]);
    auto* call = new WebCall;
    call->browser = wsi;
    call->doorFd = pair[0];
    lws_adopt_desc_t adopt{};
    adopt.vh = vhost;
    adopt.type = LWS_ADOPT_RAW_FILE_DESC;
    adopt.fd.filefd = pair[0];
    adopt.vh_prot_name = kDoorProtocol;
    adopt.opaque = call;
    call->door = lws_adopt_descriptor_vhost_via_info(&adopt);
    if (!call->door) {
      delete call;
      close(pair[0]);
      close(pair[1]);
      return false;
    }
    slot = call;
    ++liveCalls;
    Caller caller{pair[1], {}, {}};
    peerOf(wsi, caller.address, caller.peer);
    call->peer = caller.peer;
    handToHost(std::move(caller));
    return true;
  }

  // Bytes from the browser, bound for the door.
  int fromBrowser(lws* wsi, WebCall& call, const char* bytes, size_t length) {
    call.messageBytes += length;
    if (call.tooLarge || call.messageBytes + lws_remaining_packet_payload(wsi) > kMaxMessageBytes) {
      call.tooLarge = true;  // closed from the writable callback, where lws sends the close at once
      lws_callback_on_writable(wsi);
      return 0;
    }
    if (lws_is_final_fragment(wsi)) call.messageBytes = 0;
    if (call.doorGone) return 0;
    call.toDoor.append(bytes, length);
    writeToDoor(call);
    return 0;
  }

  int browserWritable(lws* wsi, WebCall& call) {
    if (call.tooLarge) {
      static const char kTooBig[] = "frame over the limit";
      lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE,
                       reinterpret_cast<unsigned char*>(const_cast<char*>(kTooBig)), sizeof kTooBig - 1);
      return -1;
    }
    if (!call.toBrowser.empty()) {
      const size_t n = std::min(call.toBrowser.size(), kFrameBytes);
      std::string frame(LWS_PRE + n, '\0');
      std::memcpy(frame.data() + LWS_PRE, call.toBrowser.data(), n);
      if (lws_write(wsi, reinterpret_cast<unsigned char*>(frame.data() + LWS_PRE), n, LWS_WRITE_BINARY) <
          static_cast<int>(n))
        return -1;
      call.toBrowser.erase(0, n);
      if (call.doorPaused && call.door && call.toBrowser.size() < kMaxWaitingForBrowser) {
        call.doorPaused = false;
        lws_rx_flow_control(call.door, 1);
      }
    }
    if (!call.toBrowser.empty()) {
      lws_callback_on_writable(wsi);
    } else if (call.doorGone) {
      static const char kBye[] = "the game has ended";
      lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL,
                       reinterpret_cast<unsigned char*>(const_cast<char*>(kBye)), sizeof kBye - 1);
      return -1;
    }
    return 0;
  }

  // A call that the library closed for a protocol violation (or this side
  // for an oversized message) is logged with the close status it was sent.
  void logViolation(lws* wsi, const WebCall& call) {
    if (call.browserClosing || call.doorGone) return;
    const int length = lws_get_close_length(wsi);
    const unsigned char* payload = lws_get_close_payload(wsi);
    if (length < 2 || !payload) return;
    const int status = payload[0] << 8 | payload[1];
    const std::string reason(reinterpret_cast<const char*>(payload) + 2, static_cast<size_t>(length - 2));
    std::string line = "web connection from " + call.peer + " closed with status " + std::to_string(status) + " (" +
                       closeStatusName(status);
    if (call.tooLarge)
      line += ": a message over " + std::to_string(kMaxMessageBytes) + " bytes";
    else if (!reason.empty())
      line += ": " + printableHeader(reason);
    log(line + ")");
  }

  void browserClosed(WebCall* call) {
    if (!call) return;
    call->browser = nullptr;
    shutdown(call->doorFd, SHUT_RDWR);  // the door sees the hang-up
    if (call->door)
      lws_set_timeout(call->door, PENDING_TIMEOUT_KILLED_BY_PARENT, LWS_TO_KILL_ASYNC);  // the door hangs up
    else
      endCall(call);
  }

  void endCall(WebCall* call) {
    delete call;
    --liveCalls;
  }

  // --- the door side ------------------------------------------------------

  void writeToDoor(WebCall& call) {
    while (!call.toDoor.empty()) {
      const ssize_t n = send(call.doorFd, call.toDoor.data(), call.toDoor.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      call.toDoor.erase(0, static_cast<size_t>(n));
    }
    // Until the door has taken these, the browser is not read.
    const bool waiting = !call.toDoor.empty();
    if (call.browser) lws_rx_flow_control(call.browser, waiting ? 0 : 1);
    if (waiting && call.door) lws_callback_on_writable(call.door);
  }

  int fromDoor(WebCall& call) {
    char bytes[kFrameBytes];
    const ssize_t n = read(call.doorFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    if (n <= 0) {
      call.doorGone = true;
      if (call.browser) lws_callback_on_writable(call.browser);
      return -1;
    }
    if (!call.browser) return 0;
    call.toBrowser.append(bytes, static_cast<size_t>(n));
    lws_callback_on_writable(call.browser);
    if (call.toBrowser.size() >= kMaxWaitingForBrowser) {
      call.doorPaused = true;
      lws_rx_flow_control(call.door, 0);
    }
    return 0;
  }

  void doorClosed(WebCall* call) {
    if (!call) return;
    call->door = nullptr;
    call->doorGone = true;
    if (call->browser)
      lws_callback_on_writable(call->browser);
    else
      endCall(call);
  }

  // --- the callbacks ------------------------------------------------------

  static int onCall(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t length) {
    Impl& impl = of(wsi);
    auto** slot = static_cast<WebCall**>(user);
    WebCall* call = slot ? *slot : nullptr;
    switch (reason) {
      case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        if (impl.upgradeAllowed(wsi)) return 0;
        lws_return_http_status(wsi, HTTP_STATUS_FORBIDDEN, nullptr);
        return 1;
      case LWS_CALLBACK_ESTABLISHED:
        return slot && impl.openCall(wsi, *slot) ? 0 : -1;
      case LWS_CALLBACK_RECEIVE:
        return call ? impl.fromBrowser(wsi, *call, static_cast<const char*>(in), length) : -1;
      case LWS_CALLBACK_SERVER_WRITEABLE:
        return call ? impl.browserWritable(wsi, *call) : -1;
      case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        if (call) call->browserClosing = true;
        return 0;
      case LWS_CALLBACK_CLOSED:
        if (call) impl.logViolation(wsi, *call);
        impl.browserClosed(call);
        if (slot) *slot = nullptr;
        return 0;
      default:
        return lws_callback_http_dummy(wsi, reason, user, in, length);
    }
  }

  static int onDoor(lws* wsi, lws_callback_reasons reason, void*, void*, size_t) {
    Impl& impl = of(wsi);
    auto* call = static_cast<WebCall*>(lws_get_opaque_user_data(wsi));
    switch (reason) {
      case LWS_CALLBACK_RAW_RX_FILE:
        return call ? impl.fromDoor(*call) : -1;
      case LWS_CALLBACK_RAW_WRITEABLE_FILE:
        if (call) impl.writeToDoor(*call);
        return 0;
      case LWS_CALLBACK_RAW_CLOSE_FILE:
        impl.doorClosed(call);
        return 0;
      default:
        return 0;
    }
  }

  // --- the request, until its headers are whole ---------------------------

  // A new connection is read here until the headers of its first request
  // are whole, then handed to the library with what was read; the
  // library's own limit closes a larger request with no answer.
  void readRequest(int socket) {
    makeNonBlocking(socket);
    auto* request = new PendingRequest;
    request->fd = socket;
    lws_adopt_desc_t adopt{};
    adopt.vh = vhost;
    adopt.type = LWS_ADOPT_RAW_FILE_DESC;
    adopt.fd.filefd = socket;
    adopt.vh_prot_name = kRequestProtocol;
    adopt.opaque = request;
    lws* wsi = lws_adopt_descriptor_vhost_via_info(&adopt);
    if (!wsi) {
      delete request;
      close(socket);
      return;
    }
    lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, static_cast<int>(kRequestTimeoutSecs));
  }

  int requestReadable(lws* wsi, PendingRequest& request) {
    char bytes[2048];
    const size_t room = request.refused ? sizeof bytes : kMaxRequestBytes + 1 - request.bytes.size();
    const ssize_t n = read(request.fd, bytes, std::min(sizeof bytes, room));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    if (n <= 0) return -1;
    if (request.refused) return 0;
    const size_t searchFrom = request.bytes.size() < 3 ? 0 : request.bytes.size() - 3;
    request.bytes.append(bytes, static_cast<size_t>(n));
    if (request.bytes.find("\r\n\r\n", searchFrom) != std::string::npos) {
      handToLibrary(request);
      return -1;  // closes this descriptor; the library has its copy
    }
    if (request.bytes.size() > kMaxRequestBytes) refuseRequest(wsi, request);
    return 0;
  }

  void handToLibrary(const PendingRequest& request) {
    const int socket = fcntl(request.fd, F_DUPFD_CLOEXEC, 0);
    if (socket >= 0) lws_adopt_socket_vhost_readbuf(vhost, socket, request.bytes.data(), request.bytes.size());
  }

  void refuseRequest(lws* wsi, PendingRequest& request) {
    static const char kTooLarge[] =
        "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain\r\n"
        "Content-Length: 37\r\nConnection: close\r\n\r\nThe request's headers are too large.\n";
    if (send(request.fd, kTooLarge, sizeof kTooLarge - 1, MSG_NOSIGNAL) < 0) {
    }  // the client is gone; it is logged all the same
    shutdown(request.fd, SHUT_WR);
    request.refused = true;
    request.bytes.clear();
    lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, static_cast<int>(kLingerSecs));
    std::string address, peer;
    peerOf(wsi, address, peer);
    log("web connection from " + peer + " refused: request headers over " + std::to_string(kMaxRequestBytes) +
        " bytes (HTTP 431)");
  }

  static int onRequest(lws* wsi, lws_callback_reasons reason, void*, void*, size_t) {
    Impl& impl = of(wsi);
    auto* request = static_cast<PendingRequest*>(lws_get_opaque_user_data(wsi));
    switch (reason) {
      case LWS_CALLBACK_RAW_RX_FILE:
        return request ? impl.requestReadable(wsi, *request) : -1;
      case LWS_CALLBACK_RAW_CLOSE_FILE:
        delete request;
        lws_set_opaque_user_data(wsi, nullptr);
        return 0;
      default:
        return 0;
    }
  }

  // Each connection becomes an HTTP connection of the vhost, which serves
  // the page or upgrades to /ws. Out of descriptors or memory, the
  // listening socket is not watched until the back-off's timer.
  void acceptCaller(lws* wsi) {
    const int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket >= 0) {
      backoff.accepted();
      readRequest(socket);
      return;
    }
    const int64_t now = monotonicMs();
    if (std::string line = backoff.failed(errno, now); !line.empty()) log(line);
    if (!backoff.paused(now)) return;
    lws_rx_flow_control(wsi, 0);
    lws_set_timer_usecs(wsi, lws_usec_t{AcceptBackoff::kPauseMs} * 1000);
  }

  static int onListen(lws* wsi, lws_callback_reasons reason, void*, void*, size_t) {
    Impl& impl = of(wsi);
    switch (reason) {
      case LWS_CALLBACK_RAW_RX_FILE:
        impl.acceptCaller(wsi);
        return 0;
      case LWS_CALLBACK_TIMER:
        lws_rx_flow_control(wsi, 1);
        return 0;
      case LWS_CALLBACK_RAW_CLOSE_FILE:
        if (wsi == impl.listening) impl.listening = nullptr;
        return 0;
      default:
        return 0;
    }
  }

  bool create(std::string& error) {
    if (pipe2(ready, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = std::string("web listener: ") + std::strerror(errno);
      return false;
    }
    lws_set_log_level(LLL_ERR, quietLog);
    protocols[0] = {kCallProtocol, onCall, sizeof(WebCall*), kMaxMessageBytes, 0, nullptr, 0};
    protocols[1] = {kDoorProtocol, onDoor, 0, 0, 0, nullptr, 0};
    protocols[2] = {kListenProtocol, onListen, 0, 0, 0, nullptr, 0};
    protocols[3] = {kRequestProtocol, onRequest, 0, 0, 0, nullptr, 0};
    mount.mountpoint = "/";
    mount.mountpoint_len = 1;
    mount.origin = settings.pageDir.c_str();
    mount.def = "index.html";
    mount.origin_protocol = LWSMPRO_FILE;
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.mounts = &mount;
    info.user = this;
    info.timeout_secs = kRequestTimeoutSecs;
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;  // a text frame that is not UTF-8 closes with 1007
    info.max_http_header_data = kMaxRequestBytes;
    context = lws_create_context(&info);
    vhost = context ? lws_get_vhost_by_name(context, "default") : nullptr;
    lws_sock_file_fd_type fd;
    fd.filefd = listener;
    if (vhost) listening = lws_adopt_descriptor_vhost(vhost, LWS_ADOPT_RAW_FILE_DESC, fd, kListenProtocol, nullptr);
    if (!listening) {
      error = "web listener: the WebSocket library could not start";
      return false;
    }
    return true;
  }

  void serve() {
    std::unique_lock<std::mutex> lock(serving);
    while (!stopping) {
      unparked.wait(lock, [this] { return !parkWanted; });
      if (listenerClosing && listening) {
        lws_set_timeout(listening, PENDING_TIMEOUT_KILLED_BY_PARENT, LWS_TO_KILL_SYNC);  // closes the socket
        listening = nullptr;
      }
      lws_service(context, 0);
    }
  }
};

WebListener::WebListener() = default;

WebListener::~WebListener() { stop(); }

bool WebListener::start(const WebSettings& settings, int listener, std::string& error) {
  impl_ = std::make_unique<Impl>();
  impl_->settings = settings;
  impl_->listener = listener;
  makeNonBlocking(listener);
  if (!impl_->create(error)) {
    stop();
    return false;
  }
  impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
  return true;
}

std::string WebListener::pageUrl() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
  if (impl_ && getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                NI_NUMERICHOST | NI_NUMERICSERV);
  const std::string name = std::strchr(host, ':') ? "[" + std::string(host) + "]" : host;
  return "http://" + name + ":" + port + "/";
}

int WebListener::readyFd() const { return impl_ ? impl_->ready[0] : -1; }

WebListener::Waiting WebListener::takeWaiting() {
  Waiting waiting;
  if (!impl_) return waiting;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->drainReady();
  waiting.callers = std::exchange(impl_->callers, {});
  waiting.logLines = std::exchange(impl_->logLines, {});
  return waiting;
}

pid_t WebListener::forkParked() {
  if (!impl_ || !impl_->thread.joinable()) return fork();
  Impl& impl = *impl_;
  impl.parkWanted = true;
  lws_cancel_service(impl.context);  // the thread leaves the library and waits
  std::unique_lock<std::mutex> parked(impl.serving);
  const pid_t pid = fork();
  if (pid == 0) {
    parked.release();  // the child's copy: it has no thread to wake
    return 0;
  }
  impl.parkWanted = false;
  parked.unlock();
  impl.unparked.notify_one();
  return pid;
}

void WebListener::closeListener() {
  if (!impl_ || !impl_->context) return;
  impl_->listenerClosing = true;
  lws_cancel_service(impl_->context);
}

void WebListener::stop(int flushMs) {
  if (!impl_) return;
  closeListener();
  for (int waited = 0; impl_->thread.joinable() && impl_->liveCalls > 0 && waited < flushMs; waited += 10)
    usleep(10 * 1000);
  impl_->stopping = true;
  if (impl_->context) lws_cancel_service(impl_->context);
  if (impl_->thread.joinable()) impl_->thread.join();
  if (impl_->context) lws_context_destroy(impl_->context);
  impl_.reset();
}
