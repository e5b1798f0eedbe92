/*
 * Splits text into colour codes and shown characters in one walk and hands each to a sink, which
 * decides what comes of it. An accent that starts no colour code goes to show like other
 * characters. The sinks here collect bytes, with or without colour sequences.
 */
#include "term/outside_text.h"

#include "term/output.h"

namespace {

constexpr char kAccent = '`';

struct ForegroundToken {
  char token;
  int colour;
};

constexpr ForegroundToken kForegroundTokens[] = {
    {'1', 1},  {'2', 2},  {'3', 3},  {'4', 4},  {'5', 5},  {'6', 6},  {'7', 7},  {'8', 8},
    {'9', 9},  {'0', 10}, {'!', 11}, {'@', 12}, {'#', 13}, {'$', 14}, {'%', 15}, {'^', 0},
};

bool isBackgroundDigit(char c) { return c >= '0' && c <= '7'; }

}  // namespace

ColourCode colourCodeAt(const Str255& text, int pos) {
  if (text[pos] != kAccent) return {};
  const char token = text[pos + 1];
  for (const ForegroundToken& t : kForegroundTokens)
    if (t.token == token) return {2, false, t.colour};
  // Digits 8 and 9 give no background code, so that text is shown as it stands.
  if ((token == 'B' || token == 'b') && isBackgroundDigit(text[pos + 2]))
    return {3, true, text[pos + 2] - '0'};
  return {};
}

char shownCharacter(char c) {
  // Where char is signed, bytes from 0x80 up would compare below 0x20 and turn into "?" without
  // this cast.
  const auto byte = static_cast<uint8_t>(c);
  return byte < 0x20 || byte == 0x7F ? '?' : c;
}

void writeOutsideTextTo(const Str255& text, OutsideTextSink& sink) {
  for (int pos = 0; pos < text.length(); ++pos) {
    const ColourCode code = colourCodeAt(text, pos);
    if (code.length > 0) {
      sink.setColour(code);
      // The loop's own ++pos takes the last step, hence the - 1.
      pos += code.length - 1;
    } else {
      pos = sink.show(text, pos);
    }
  }
}

namespace {

class AnsiSink : public OutsideTextSink {
 public:
  explicit AnsiSink(Attribute& colour) : colour_(colour) {}
  void setColour(const ColourCode& code) override {
    // From 0x1E, background 4 gives 0x4E and foreground 15 gives 0x1F; a background change keeps
    // the blink bit.
    if (code.background)
      colour_ = static_cast<Attribute>((colour_ & 0x8F) | code.colour << 4);
    else
      colour_ = static_cast<Attribute>((colour_ & 0xF0) | code.colour);
    bytes.append(ansiColorSequence(colour_).view());
  }
  int show(const Str255& text, int pos) override {
    bytes += shownCharacter(text[pos]);
    return pos;
  }
  std::string bytes;

 private:
  // Refers to the caller's attribute, which is how the final colour gets back to it.
  Attribute& colour_;
};

}  // namespace

std::string outsideTextAnsi(const Str255& text, Attribute& colour) {
  AnsiSink sink(colour);
  writeOutsideTextTo(text, sink);
  return sink.bytes;
}

namespace {

class PlainSink : public OutsideTextSink {
 public:
  void setColour(const ColourCode&) override {}
  int show(const Str255& text, int pos) override {
    bytes += shownCharacter(text[pos]);
    return pos;
  }
  std::string bytes;
};

}  // namespace

std::string outsideTextPlain(const Str255& text) {
  PlainSink sink;
  writeOutsideTextTo(text, sink);
  return sink.bytes;
}
