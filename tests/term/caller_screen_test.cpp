// The caller's terminal shows what the local screen shows: the bytes sent on
// a remote call, fed to a real terminal emulator, give the same cells as the
// local emulator drew.

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "base/door_info.h"
#include "game/screens.h"
#include "host/pc/console.h"
#include "base/cp437_glyphs.h"
#include "host/dos/process.h"
#include "serial/com_port.h"
#include "support/scenario.h"
#include "term/coded.h"
#include "term/output.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// A caller's VT-style terminal (libvterm) showing CP437 glyphs: a screen
// clear leaves its cursor where it was, unlike a BBS terminal's.
class CallerTerminal {
 public:
  // UTF-8 input is switched on to match what feed passes in. The screen layer has to be obtained
  // and reset before any bytes arrive, or there would be no cells to read afterwards.
  CallerTerminal() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  // The screen belongs to the terminal and is freed with it, so it is not released separately.
  ~CallerTerminal() { vterm_free(vt_); }

  // Bytes from 0x80 up become the UTF-8 of their CP437 glyph, for example 0xDB turns into the
  // three bytes of U+2588; three are enough for any glyph of that set. Lower bytes pass unchanged,
  // so escape sequences reach the terminal as sent.
  void feed(const std::string& bytes) {
    std::string translated;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b >= 0x80) {
        char utf8[3];
        translated.append(utf8, cp437ToUtf8(b, utf8));
      } else {
        translated += static_cast<char>(b);
      }
    }
    vterm_input_write(vt_, translated.data(), translated.size());
  }

  uint32_t glyph(int x, int y) const { return cell(x, y).chars[0]; }

  // Rebuilds a PC attribute from the terminal's cell. ANSI numbers red 1 and blue 4 where the PC
  // has them the other way round, hence the table. Bold yellow on blue has indexes 3 and 4: 3
  // becomes 6, bold adds 8, 4 becomes 1, which gives 0x1E. A colour that was never set counts as
  // grey on black.
  uint8_t attribute(int x, int y) const {
    static constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    VTermScreenCell c = cell(x, y);
    int fg = 7, bg = 0;
    if (VTERM_COLOR_IS_INDEXED(&c.fg)) fg = kAnsiToPc[c.fg.indexed.idx & 7] | (c.fg.indexed.idx & 8);
    if (VTERM_COLOR_IS_INDEXED(&c.bg)) bg = kAnsiToPc[c.bg.indexed.idx & 7];
    if (c.attrs.bold) fg |= 8;
    return static_cast<uint8_t>((c.attrs.blink ? 0x80 : 0) | bg << 4 | fg);
  }

 private:
  VTermScreenCell cell(int x, int y) const {
    VTermScreenCell c{};
    // The tests count columns and rows from 1; libvterm counts from 0 and takes the row first.
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &c);
    return c;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};

// A blank and a zero byte both become 0, the value of a terminal cell that holds nothing, so
// written and erased blanks compare equal.
uint32_t localGlyph(uint8_t c) { return c == ' ' || c == 0 ? 0 : c < 0x80 ? c : cp437ToUnicode(c); }

void expectSameScreen(const ScenarioResult& r) {
  CallerTerminal terminal;
  terminal.feed(r.sentToCaller);
  int differences = 0;
  // Rows 24 and 25 are left out because they lie outside the door's window.
  for (int y = 1; y <= 23; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      const uint8_t local = static_cast<uint8_t>(r.screen.ch(x, y));
      uint32_t remote = terminal.glyph(x, y);
      if (remote == ' ') remote = 0;
      if (localGlyph(local) != remote || r.screen.attr(x, y) != terminal.attribute(x, y)) {
        // Every difference is counted, but only the first five are described, so that one shifted
        // row does not flood the output.
        if (++differences <= 5)
          ADD_FAILURE() << "cell " << x << "," << y << ": local " << int(local) << "/" << int(r.screen.attr(x, y))
                        << ", caller " << remote << "/" << int(terminal.attribute(x, y));
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

// Puts the door on a remote call without the full start-up. The port has to be open and configured
// before anything is written, because the output under test goes to it as well as to the screen.
void remoteCall() {
  doorInfo.baudRate = 38400;
  doorInfo.comPort = 1;
  comOpen(1);
  comConfigure(38400, 8, 0, 1);
  conWindow(1, 1, 80, 23);
}

void centred(int row, const char* text) {
  const Str255 line(text);
  for (int i = 1; i <= line.length(); ++i) {
    // Each character gets its own cursor move, so the caller's side must follow many short
    // sequences. The 16 characters of the menu title run from 40 - 8 + 1 = column 33 to column 48.
    doorGotoXY(40 - line.length() / 2 + i, row);
    doorWrite(Str255::ofChar(line[i - 1]));
  }
}

TEST(CallerScreen, ScreensWrittenThroughTheOutputCoreLookTheSameOnBothSides) {
  Scenario s;
  s.entry = [] {
    remoteCall();
    doorGotoXY(10, 12);
    // Moves the cursor away from the corner and leaves text behind, so the clear must both erase
    // and home on the caller's terminal, where an erase alone keeps the cursor in place.
    writeCoded("junk that the clear removes");
    writeCoded("`B0`1");
    doorClearScreen();
    doorWriteLn("");
    writeCodedLn("   `4\xdb\xdb\xdb\xdc `4\xdb\xdb\xdb `%\xb2\xb2\xb1\xb0 `7\xdd\xde\xdf");
    writeCodedLn("   `B1`^\xdc\xdc\xdc `B0`!text `B4`$yellow on red`B0 ``plain");
    for (int row = 8; row <= 12; ++row)
      writeCodedLn("`7                  `B1`9\xba `%                                     `^\xba`B0");
    centred(10, "-=OPTIONS MENU=-");
    writeCoded("`B1`%");
    centred(11, "................");
    // Background 9 is 8 + 1: in the high half of a PC attribute the 8 is the blink bit, leaving
    // background 1.
    doorSetColor(12, 9);
    doorGotoXY(30, 14);
    doorWrite("blinking");
    doorGotoXY(1, 20);
    doorSetColor(14, 0);
    doorWriteLn("");
    doorWriteLn("Keyboard input time has expired!");
    halt(0);
  };
  const ScenarioResult r = runScenario(s);
  // Without this, a run that sent nothing would fail as a long list of differing cells instead of
  // pointing at the silent line.
  ASSERT_FALSE(r.sentToCaller.empty());
  expectSameScreen(r);
}

struct ProgramScreen {
  const char* name;
  void (*draw)();
};

void PrintTo(const ProgramScreen& p, std::ostream* os) { *os << p.name; }

const ProgramScreen kProgramScreens[] = {
    {"MenuFrameWithItsLines",
     [] {
       // The frame is drawn first, since the lines are written into it.
       drawMenuFrame();
       centerText(10, "-=OPTIONS MENU=-", "`B1`%");
       centerTextReverse(11, "................", "`B1`%");
       centerText(13, "(1) Product Information", "`B1`%");
     }},
    {"Board", drawBoard},
    {"ScoreFrame", drawScoreFrame},
    {"MissedScreen", drawMissedScreen},
};

class ProgramScreens : public ::testing::TestWithParam<ProgramScreen> {};

TEST_P(ProgramScreens, LookTheSameOnBothSides) {
  Scenario s;
  s.entry = [draw = GetParam().draw] {
    remoteCall();
    doorGotoXY(20, 15);  // the clear that starts each screen must also home
    draw();
    halt(0);
  };
  const ScenarioResult r = runScenario(s);
  ASSERT_FALSE(r.sentToCaller.empty());
  expectSameScreen(r);
}

INSTANTIATE_TEST_SUITE_P(Game, ProgramScreens, ::testing::ValuesIn(kProgramScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
