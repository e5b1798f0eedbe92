// PROVISIONAL: stands in until the game lands.
#include "game/flow.h"
#include "game/play.h"
#include "game/scores.h"
#include "game/screens.h"
#include "host/multitasker.h"
#include "host/process.h"

int16_t spinnerPhase = 0;
// Ends the program at once, so no screen or game function is reached from here.
void parrotoneMain() { halt(0); }
// Returns 0 without waiting, which is not a menu key.
char spinnerPrompt(int, int) { return 0; }
void versionScreen() {}
void optionsMenu() {}
void instructionsScreen() {}
void productInfoScreen() {}
void exitScreen() {}
int16_t score = 0;
int16_t level = 1;
int16_t maxLevel = 100;
int16_t currentDigit = 0;
bool gameOver = false;
void playGame() {}
// Returns a digit within the 1 to 9 range without reading a key.
int16_t readDigit() { return 1; }
void lightCell(int) {}
void showMissed() {}
void waitSeconds(int) {}
// Entries start with score 0 and an empty name, and loadScores leaves them so.
ScoreEntry scoreTable[kScorePositions + 1];
void loadScores() {}
void recordScore() {}
void showScores() {}
Str255 padRight(const Str255& text, int, char) { return text; }
void drawBanner() {}
void drawMenuFrame() {}
void drawBoard() {}
void drawScoreFrame() {}
void drawMissedScreen() {}
void centerText(int, const Str255&, const Str255&) {}
void centerTextReverse(int, const Str255&, const Str255&) {}
uint16_t hostKind = 0;
uint16_t hostVersion = 0;
Str255 hostName;
// Leaves the three host variables at their initial values.
void detectMultitasker() {}
void releaseTimeSlice() {}
