#pragma once
// Text that came from outside the program: names and aliases from the drop
// file, names in SCORES.DAT, the caller's fields. Its colour codes act;
// every other code (clear, pause, bell, time, date, macros) is shown as its
// characters, and a control character as "?", so that such text can change
// colours and nothing else. The program's own texts and the sysop's
// configuration keep the whole colour-code language (term/coded.h).

#include <string>

#include "base/attribute.h"
#include "base/str255.h"

// A colour code: the grave accent and a colour token.
struct ColourCode {
  int length = 0;  // characters it takes, accent included; 0: none starts here
  bool background = false;
  int colour = 0;
};

// The colour code that starts at position pos of the text, if one does.
ColourCode colourCodeAt(const Str255& text, int pos);

// What a character of outside text shows as: itself, or "?" for a control
// character (0x00-0x1F and 0x7F), which would act on a terminal.
char shownCharacter(char c);

// Where outside text is shown.
class OutsideTextSink {
 public:
  virtual void setColour(const ColourCode& code) = 0;
  // Shows the character at pos (through shownCharacter), or a run of
  // characters from pos on; returns the position of the last one shown.
  virtual int show(const Str255& text, int pos) = 0;

 protected:
  ~OutsideTextSink() = default;
};

void writeOutsideTextTo(const Str255& text, OutsideTextSink& sink);

// The text as ANSI bytes for a screen written elsewhere (a bulletin file):
// colour is the attribute in force before, and after it the one the text
// left; a colour code changes one half of it.
std::string outsideTextAnsi(const Str255& text, Attribute& colour);

// The characters the text shows, without its colour codes: for a plain-text
// screen, and to measure how many columns the text takes.
std::string outsideTextPlain(const Str255& text);
