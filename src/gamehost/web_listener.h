#pragma once
// Callers from a web browser: serves the terminal page and takes each
// WebSocket at /ws as a caller. Every caller gets a socket pair; the host
// hands one end to a door as it does a telnet caller's socket, and the web
// listener pumps the other end to and from the WebSocket (binary frames,
// the door's bytes as they are). It runs on a thread of its own and writes
// no log itself: the host takes its callers and its log lines.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "gamehost/web_settings.h"

class WebListener {
 public:
  struct Caller {
    int socket = -1;      // the door's end, close-on-exec
    std::string address;  // the browser's address, without the port
    std::string peer;     // address and port, for the log
  };

  WebListener();
  ~WebListener();
  WebListener(const WebListener&) = delete;
  WebListener& operator=(const WebListener&) = delete;

  // Serves on the listening socket (taken over); false with the reason in
  // error.
  bool start(const WebSettings& settings, int listener, std::string& error);
  // The page's address, as http://ADDR:PORT/.
  std::string pageUrl() const;
  // Readable while callers or log lines wait to be taken; takeWaiting
  // takes them all.
  int readyFd() const;
  struct Waiting {
    std::vector<Caller> callers;
    std::vector<std::string> logLines;
  };
  Waiting takeWaiting();
  // fork(), with the listener's thread parked outside the WebSocket library
  // meanwhile: a child of a process with other threads inherits every lock
  // they held (the C library's, a sanitizer's allocator), and a call's
  // process goes on to allocate and log before it runs the door.
  pid_t forkParked();
  // Takes no more connections; the calls already open go on.
  void closeListener();
  // Gives the calls up to flushMs to pass on what their doors last sent and
  // end, then hangs up the rest and stops the thread.
  void stop(int flushMs = 0);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
