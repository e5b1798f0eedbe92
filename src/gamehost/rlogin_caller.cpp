/*
 * Takes a connected socket from its first handshake byte to a caller that is Named, Refused or
 * HungUp. HandshakeReader gathers the handshake under two deadlines; takeRloginCaller then picks
 * the name field, checks the tag's secret where keys are given, and converts and checks the name.
 * The answering NUL waits for all of that, so a caller refused over the handshake or the secret
 * gets no reply from here.
 */
#include "gamehost/rlogin_caller.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/monotonic_clock.h"
#include "gamehost/caller_name.h"
#include "gamehost/rlogin_handshake.h"
#include "host/lines/caller_charset.h"

namespace {

using End = RloginCaller::End;

RloginCaller ended(End end, std::string why, std::string tag = {}) {
  RloginCaller caller;
  caller.end = end;
  caller.why = std::move(why);
  caller.tag = std::move(tag);
  return caller;
}

// The handshake as far as it came, reading only its own bytes: what has
// arrived is peeked at, and taken only up to the handshake's end.
class HandshakeReader {
 public:
  HandshakeReader(int socket, int silenceMs)
      : socket_(socket),
        deadline_(monotonicMs() + kRloginHandshakeMs),
        silenceDeadline_(monotonicMs() + std::min(silenceMs, kRloginHandshakeMs)),
        silenceMs_(silenceMs) {}

  RloginCaller read(RloginHandshake& handshake) {
    for (;;) {
      // The silence deadline holds until the first byte, the handshake's after it. Both were fixed
      // in the constructor, so a client that trickles bytes gains no time.
      const int64_t until = received_.empty() ? silenceDeadline_ : deadline_;
      if (!waitForBytes(until)) return timedOut();
      char peeked[kRloginHandshakeMax + 1];
      // Never 0: an unfinished handshake is shorter than kRloginHandshakeMax, or the parser would
      // have called it Malformed.
      const size_t room = sizeof peeked - received_.size();
      const ssize_t n = recv(socket_, peeked, room, MSG_PEEK);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return ended(End::HungUp, "hung up during the RLogin handshake");
      handshake = parseRloginHandshake(received_ + std::string(peeked, static_cast<size_t>(n)));
      // The length counts from the handshake's first byte, so what earlier rounds took comes off.
      // With 10 bytes taken and a length of 25, 15 are taken now and the rest stays in the socket.
      const size_t take = handshake.status == RloginHandshake::Status::Complete
                              ? handshake.length - received_.size()
                              : static_cast<size_t>(n);
      if (recv(socket_, peeked, take, 0) != static_cast<ssize_t>(take))
        return ended(End::HungUp, "hung up during the RLogin handshake");
      received_.append(peeked, take);
      if (handshake.status == RloginHandshake::Status::Malformed)
        return ended(End::Refused, "refused: the RLogin handshake " + handshake.why);
      // Named says no more here than that the handshake is whole; takeRloginCaller still has to
      // find and check the name.
      if (handshake.status == RloginHandshake::Status::Complete) return {End::Named, {}, {}, {}, {}};
    }
  }

 private:
  bool waitForBytes(int64_t until) {
    for (;;) {
      const int64_t left = until - monotonicMs();
      if (left <= 0) return false;
      pollfd p{socket_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left));
      if (ready > 0) return true;
      // A timeout gives false. A poll error other than EINTR gives true, so the recv that follows
      // decides what to report.
      if (ready == 0 || errno != EINTR) return ready != 0;
    }
  }

  RloginCaller timedOut() const {
    // The wait was capped at the handshake's own limit, so a silence limit of 30 s is reported as
    // 10 s.
    if (received_.empty())
      return ended(End::Refused, "refused: sent nothing within " + std::to_string(std::min(silenceMs_, kRloginHandshakeMs) / 1000) + " s");
    return ended(End::Refused, "refused: no whole RLogin handshake within " + std::to_string(kRloginHandshakeMs / 1000) + " s");
  }

  int socket_;
  int64_t deadline_, silenceDeadline_;
  int silenceMs_;
  std::string received_;
};

// Plain ASCII passes. A lone CP437 byte 0x81 fails, being a continuation byte with no lead before
// it.
bool wellFormedUtf8(const std::string& text) {
  int pending = 0;  // continuation bytes still expected
  for (unsigned char b : text) {
    if (pending > 0) {
      if ((b & 0xC0) != 0x80) return false;
      --pending;
    } else if (b >= 0x80) {
      if ((b & 0xE0) == 0xC0) pending = 1;
      else if ((b & 0xF0) == 0xE0) pending = 2;
      else if ((b & 0xF8) == 0xF0) pending = 3;
      else return false;
    }
  }
  return pending == 0;
}

// A BBS sends the name in its own character set: UTF-8 where the bytes
// are UTF-8, else CP437. A name with a character CP437 lacks comes out
// empty, which no rule lets play.
std::string nameInCp437(const std::string& name) {
  if (!wellFormedUtf8(name)) return name;
  std::string cp437;
  size_t characters = 0;
  CallerUtf8Decoder decoder;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++characters;
    if (const int decoded = decoder.feed(b); decoded >= 0) cp437 += static_cast<char>(decoded);
  }
  // The loop counted a character for each byte that is not a continuation. One the decoder gave
  // nothing for leaves cp437 shorter, and the whole name is dropped instead of losing a letter.
  return cp437.size() == characters ? cp437 : std::string();
}

// The name for the log: printable ASCII as it is, any other byte as \xNN.
std::string shownName(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    // Backslash and quote are escaped too, because the name stands in quotes in the log and a
    // backslash opens an escape.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

// Without MSG_NOSIGNAL a caller who has already gone would raise SIGPIPE, which by default ends
// the process.
void sendByte(int socket, char byte) { (void)!send(socket, &byte, 1, MSG_NOSIGNAL); }

}  // namespace

RloginCaller takeRloginCaller(int socket, const RloginKeys* keys, int silenceMs) {
  RloginHandshake handshake;
  RloginCaller caller = HandshakeReader(socket, silenceMs).read(handshake);
  if (caller.end != End::Named) return caller;
  // With secrets the client's user name is one: the name is the server's alone.
  const std::string& field = keys ? handshake.serverUser : callerField(handshake);
  std::string tag, name;
  const bool tagged = splitTaggedName(field, tag, name);
  if (keys) {
    // The tag is empty for a field without brackets and for a malformed tag alike, so both end
    // here.
    if (tag.empty()) return ended(End::Refused, "refused: names no BBS tag, and each BBS must send its secret");
    if (handshake.clientUser.empty()) return ended(End::Refused, "refused: sent no secret for BBS tag " + tag, tag);
    if (!keys->accepts(tag, handshake.clientUser))
      return ended(End::Refused, "refused: wrong secret for BBS tag " + tag, tag);
  }
  const std::string checked = tagged ? checkedCallerName(nameInCp437(name)) : std::string();
  if (checked.empty()) {
    // The NUL goes first, as an RLogin client expects it as the server's answer before any text to
    // show.
    sendByte(socket, '\0');
    sendToCaller(socket, "That name cannot play here.\r\n");
    // With keys, field is the server's user name, so the secret does not reach the log.
    return ended(End::Refused, "refused: the name \"" + shownName(field) + "\" cannot play here", tag);
  }
  sendByte(socket, '\0');
  caller.tag = tag;
  caller.name = checked;
  caller.terminalType = handshake.terminalType;
  return caller;
}
