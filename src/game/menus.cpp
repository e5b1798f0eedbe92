/*
 * Draws tables of centred lines inside the menu frame and runs the options loop on top of them.
 * The loop draws the menu, waits for a key from 1 to 4 and runs the chosen screen or game, which
 * returns here so that the menu is drawn afresh. Quitting is the one choice that leaves the loop,
 * and it ends the program.
 */
#include "game/menus.h"

#include <iterator>

#include "game/play.h"
#include "game/screens.h"
#include "game/spinner.h"
#include "game/version_screen.h"
#include "host/dos/process.h"
#include "term/coded.h"
#include "term/output.h"

namespace {

constexpr int kSpinnerColumn = 39;
constexpr int kSpinnerRow = 18;
constexpr const char* kPanelColours = "`B1`%";

// Panel lines are centred, built alternately from the left and from the right.
struct PanelLine {
  int row;
  const char* text;
};

void drawPanel(const PanelLine* lines, size_t count) {
  drawMenuFrame();
  for (size_t i = 0; i < count; ++i) {
    if (i % 2 == 0)
      centerText(lines[i].row, lines[i].text, kPanelColours);
    else
      centerTextReverse(lines[i].row, lines[i].text, kPanelColours);
  }
}

// Trailing blanks bring the four choices to 23 characters each, so centring starts them all in
// column 41 - 11 = 30 and their numbers line up.
constexpr PanelLine kMenuLines[] = {
    {10, "-=OPTIONS MENU=-"},
    {11, "................"},
    {13, "(1) Product Information"},
    {14, "(2) Game Instructions  "},
    {15, "(3) Quit To BBS        "},
    {16, "(4) Play Parrotone!    "},
};

constexpr PanelLine kInstructionLines[] = {
    {10, "-=INSTRUCTIONS=-"},
    {11, "................"},
    {13, "The object if the game is to"},
    {14, "repeat the sequence of numbers"},
    {15, "that the computer generates."},
    {16, "Use your Numeric Keypad, & make"},
    {17, "sure that Numlock is on!"},
};

constexpr PanelLine kProductLines[] = {
    {10, "-=TOLLBURY=-"},
    {11, "............"},
    {12, "The door Wildcat! sysops remember"},
    {13, "http://www.tollbury.example"},
    {15, "Harbor Softlabs"},
    {16, "..............."},
    {17, "http://www.harborsoftlabs.example"},
};

bool isMenuChoice(char key) { return key >= '1' && key <= '4'; }

char readMenuChoice() {
  char key;
  do {
    doorGotoXY(kSpinnerColumn, kSpinnerRow);
    key = spinnerPrompt(kSpinnerColumn, kSpinnerRow);
    doorClearScreen();
  } while (!isMenuChoice(key));
  return key;
}

// A panel shown until any key.
void showPanelUntilKey() {
  spinnerPrompt(kSpinnerColumn, kSpinnerRow);
  doorClearScreen();
}

}  // namespace

void optionsMenu() {
  for (;;) {
    drawPanel(kMenuLines, std::size(kMenuLines));
    char choice = readMenuChoice();
    if (choice == '3') break;
    if (choice == '1') productInfoScreen();
    if (choice == '2') instructionsScreen();
    if (choice == '4') playGame();
  }
  // The panel text was written on blue; black is set before the screen is cleared for the exit
  // screen.
  writeCoded("`B0`%");
  doorClearScreen();
  exitScreen();
  // The header declares this function [[noreturn]], so control must end here.
  halt(0);
}

void instructionsScreen() {
  drawPanel(kInstructionLines, std::size(kInstructionLines));
  showPanelUntilKey();
}

void productInfoScreen() {
  drawPanel(kProductLines, std::size(kProductLines));
  showPanelUntilKey();
}
