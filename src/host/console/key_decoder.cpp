/*
 * Turns terminal input into PC key codes one byte at a time, with a state machine that carries
 * unfinished escape sequences and UTF-8 characters from one feed to the next. Bytes after an Esc
 * collect in pending_ and are compared with the sequence table, which has to be filled beforehand
 * for function and cursor keys to be known. A lone Esc looks just like the start of a sequence, so
 * the caller must also call tick as time passes to settle what is still pending.
 */
#include "host/console/key_decoder.h"

#include "base/cp437_glyphs.h"
#include "base/keys.h"

namespace {

using ctrl::kEsc;
using scan::kDel, scan::kDown, scan::kEnd, scan::kF1, scan::kHome, scan::kIns, scan::kLeft, scan::kPgDn,
    scan::kPgUp, scan::kRight, scan::kUp;

struct CommonSequence {
  const char* bytes;
  uint8_t scanCode;
};

constexpr CommonSequence kCommon[] = {
    {"\x1bOP", kF1}, {"\x1bOQ", kF1 + 1}, {"\x1bOR", kF1 + 2}, {"\x1bOS", kF1 + 3},
    {"\x1b[11~", kF1}, {"\x1b[12~", kF1 + 1}, {"\x1b[13~", kF1 + 2}, {"\x1b[14~", kF1 + 3},
    {"\x1b[[A", kF1}, {"\x1b[[B", kF1 + 1}, {"\x1b[[C", kF1 + 2}, {"\x1b[[D", kF1 + 3},
    {"\x1b[[E", kF1 + 4}, {"\x1b[15~", kF1 + 4}, {"\x1b[17~", kF1 + 5}, {"\x1b[18~", kF1 + 6},
    {"\x1b[19~", kF1 + 7}, {"\x1b[20~", kF1 + 8}, {"\x1b[21~", kF1 + 9},
    {"\x1b[A", kUp}, {"\x1b[B", kDown}, {"\x1b[C", kRight}, {"\x1b[D", kLeft},
    {"\x1bOA", kUp}, {"\x1bOB", kDown}, {"\x1bOC", kRight}, {"\x1bOD", kLeft},
    {"\x1b[H", kHome}, {"\x1bOH", kHome}, {"\x1b[1~", kHome}, {"\x1b[7~", kHome},
    {"\x1b[F", kEnd}, {"\x1bOF", kEnd}, {"\x1b[4~", kEnd}, {"\x1b[8~", kEnd},
    {"\x1b[2~", kIns}, {"\x1b[3~", kDel}, {"\x1b[5~", kPgUp}, {"\x1b[6~", kPgDn},
};

// A code that no longer fits in out is dropped silently.
void emit(KeyCodes& out, char code) {
  if (out.count < static_cast<int>(sizeof out.code)) out.code[out.count++] = code;
}

// An extended key takes two codes, a 0 and then the scan code, as a PC keyboard read gives them.
void emitExtended(KeyCodes& out, uint8_t scanCode) {
  emit(out, 0);
  emit(out, static_cast<char>(scanCode));
}

bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isParameterOrIntermediate(uint8_t c) { return c >= 0x20 && c <= 0x3F; }

}  // namespace

void KeyDecoder::addSequence(std::string_view bytes, uint8_t scanCode) {
  const int length = static_cast<int>(bytes.size());
  // The upper limit keeps both the table entry and the bytes gathered in pending_ within
  // kMaxSequence.
  if (length < 2 || length > kMaxSequence || bytes[0] != '\x1b' || tableSize_ == kMaxSequences)
    return;
  // The first meaning given to a sequence stays, so entries added before addCommonSequences win
  // over the common ones.
  for (int i = 0; i < tableSize_; ++i)
    if (std::string_view(table_[i].bytes, table_[i].length) == bytes) return;
  Sequence& s = table_[tableSize_++];
  for (int i = 0; i < length; ++i) s.bytes[i] = bytes[i];
  s.length = static_cast<uint8_t>(length);
  s.scanCode = scanCode;
}

void KeyDecoder::addCommonSequences() {
  for (const CommonSequence& s : kCommon) addSequence(s.bytes, s.scanCode);
}

KeyCodes KeyDecoder::feed(uint8_t byte, int64_t nowMs) {
  KeyCodes out;
  // Set on every byte, so the timeout in tick measures the silence since the last byte, not the
  // age of the sequence.
  lastByteMs_ = nowMs;
  switch (state_) {
    case State::Ground:
      feedGround(byte, out);
      break;
    case State::Escape:
      feedEscape(byte, out);
      break;
    case State::SkipControl:
      if (byte == kEsc) {
        state_ = State::Ground;
        feedGround(byte, out);
      } else if (!isParameterOrIntermediate(byte)) {
        state_ = State::Ground;  // the final byte ends the unknown sequence
      }
      break;
    case State::Utf8:
      feedUtf8(byte, out);
      break;
  }
  return out;
}

KeyCodes KeyDecoder::tick(int64_t nowMs) {
  KeyCodes out;
  if (state_ == State::Ground || nowMs - lastByteMs_ < kEscapeTimeoutMs) return out;
  // Only an escape sequence can still yield a key here; a half-read UTF-8 character or a skipped
  // control sequence is just forgotten.
  if (state_ == State::Escape) resolvePending(out);
  state_ = State::Ground;
  return out;
}

void KeyDecoder::feedGround(uint8_t byte, KeyCodes& out) {
  if (byte == kEsc) {
    pending_[0] = static_cast<char>(byte);
    pendingLength_ = 1;
    state_ = State::Escape;
  } else if (byte == 0x00) {
    emitExtended(out, scan::kCtrlAt);  // Ctrl-@: a PC gives 0 and scan code 3, never a lone 0
  } else if (byte == ctrl::kDelete) {
    emit(out, ctrl::kBackspace);  // what a PC keyboard gives for Backspace
  } else if (byte < 0x80) {
    emit(out, static_cast<char>(byte));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8Needed_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    // The mask keeps the lead byte's payload bits: 0xC3 needs one more byte, so the mask is 0x1F
    // and leaves 3; a following 0xA9 then makes (3 << 6) | 0x29 = 0xE9.
    codePoint_ = byte & (0x3F >> utf8Needed_);
    state_ = State::Utf8;
  }
  // Any other byte cannot start a UTF-8 character and is dropped.
}

void KeyDecoder::feedUtf8(uint8_t byte, KeyCodes& out) {
  if ((byte & 0xC0) != 0x80) {  // broken off: drop it and start afresh
    state_ = State::Ground;
    feedGround(byte, out);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--utf8Needed_ > 0) return;
  state_ = State::Ground;
  // A negative result means the character has no CP437 code, and the key gives nothing.
  const int c = cp437FromUnicode(codePoint_);
  if (c >= 0) emit(out, static_cast<char>(c));
}

void KeyDecoder::feedEscape(uint8_t byte, KeyCodes& out) {
  if (byte == kEsc) {  // a new sequence starts; what was pending is given up
    // Esc pressed twice gives one Esc now, while the second waits as a possible start; a longer
    // unfinished sequence gives nothing.
    if (pendingLength_ == 1) emit(out, kEsc);
    pendingLength_ = 1;
    return;
  }
  pending_[pendingLength_++] = static_cast<char>(byte);
  const Sequence* match = exactMatch();
  const bool longer = isPrefixOfLonger();
  // The key comes out at once only if no longer entry starts with the same bytes.
  if (match && !longer) {
    emitExtended(out, match->scanCode);
    state_ = State::Ground;
    return;
  }
  // Still undecided, so wait: the next byte may complete a longer entry, and if none comes, tick
  // takes an exact match as it stands.
  if ((match || longer) && pendingLength_ < kMaxSequence) return;
  // No key has these bytes.
  state_ = State::Ground;
  // Terminals send Alt with a letter as Esc and the letter. Setting bit 0x20 folds case, so both
  // 'x' and 'X' give index 23.
  if (pendingLength_ == 2 && isLetter(byte)) {
    emitExtended(out, scan::kAltLetter[(byte | 0x20) - 'a']);
  } else if (pending_[1] == '[' && isParameterOrIntermediate(byte)) {
    // With the common table alone, Esc [ 9 9 ~ fails at the first 9; without this state the second
    // 9 and the ~ would come out as typed keys.
    state_ = State::SkipControl;  // drop the rest of the unknown control sequence
  }
}

void KeyDecoder::resolvePending(KeyCodes& out) {
  if (pendingLength_ == 1) {
    emit(out, kEsc);
  } else if (const Sequence* match = exactMatch()) {
    emitExtended(out, match->scanCode);
  } else if (pendingLength_ == 2 && isLetter(static_cast<uint8_t>(pending_[1]))) {
    // Reached when the two bytes also begin a table entry: Esc O waits for a possible F1 and,
    // after the timeout, becomes Alt-O.
    emitExtended(out, scan::kAltLetter[(pending_[1] | 0x20) - 'a']);
  }
  // An incomplete sequence is dropped whole.
}

const KeyDecoder::Sequence* KeyDecoder::exactMatch() const {
  const std::string_view have(pending_, pendingLength_);
  for (int i = 0; i < tableSize_; ++i)
    if (std::string_view(table_[i].bytes, table_[i].length) == have) return &table_[i];
  return nullptr;
}

// Only strictly longer entries count, so a complete sequence doesn't hold itself back.
bool KeyDecoder::isPrefixOfLonger() const {
  const std::string_view have(pending_, pendingLength_);
  for (int i = 0; i < tableSize_; ++i)
    if (table_[i].length > pendingLength_ &&
        std::string_view(table_[i].bytes, pendingLength_) == have)
      return true;
  return false;
}
