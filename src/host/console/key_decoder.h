#pragma once
// Turns the bytes a terminal sends for its keys into PC key codes: ordinary
// characters as themselves, extended keys as 0 followed by the scan code.
// Pure: it is fed bytes and the time, and keeps no other state.

#include <cstdint>
#include <string_view>

constexpr int kEscapeTimeoutMs = 50;

// The key codes that one step produced (an extended key is two codes).
struct KeyCodes {
  char code[4];
  int count = 0;
};

class KeyDecoder {
 public:
  // Makes bytes (starting with ESC) stand for the extended key scanCode.
  // The first key given for the same bytes stays.
  void addSequence(std::string_view bytes, uint8_t scanCode);
  // The xterm, vt220, rxvt and Linux console forms of the keys.
  void addCommonSequences();

  KeyCodes feed(uint8_t byte, int64_t nowMs);
  // Resolves what waits for more bytes once kEscapeTimeoutMs have passed
  // without one: a lone ESC becomes the key 27.
  KeyCodes tick(int64_t nowMs);

 private:
  static constexpr int kMaxSequence = 15;
  static constexpr int kMaxSequences = 96;
  struct Sequence {
    char bytes[kMaxSequence];
    uint8_t length;
    uint8_t scanCode;
  };
  enum class State { Ground, Escape, SkipControl, Utf8 };

  void feedGround(uint8_t byte, KeyCodes& out);
  void feedEscape(uint8_t byte, KeyCodes& out);
  void feedUtf8(uint8_t byte, KeyCodes& out);
  void resolvePending(KeyCodes& out);
  const Sequence* exactMatch() const;
  bool isPrefixOfLonger() const;

  Sequence table_[kMaxSequences] = {};
  int tableSize_ = 0;
  State state_ = State::Ground;
  char pending_[kMaxSequence] = {};
  int pendingLength_ = 0;
  int64_t lastByteMs_ = 0;
  uint32_t codePoint_ = 0;
  int utf8Needed_ = 0;
};
