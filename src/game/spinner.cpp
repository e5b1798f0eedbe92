#include "game/spinner.h"

#include "term/coded.h"
#include "term/key_input.h"
#include "term/key_watch.h"
#include "term/output.h"

int16_t spinnerPhase = 0;

namespace {
constexpr char kSpinnerFrames[] = "-\\|/";
constexpr int16_t kSpinnerPhases = 4;
constexpr uint32_t kSpinnerStepMs = 1000;

void drawSpinnerFrame(int column, int row) {
  spinnerPhase = static_cast<int16_t>(spinnerPhase % kSpinnerPhases + 1);
  doorGotoXY(column, row);
  writeCoded(Str255("`B1`%(") + kSpinnerFrames[spinnerPhase - 1] + ")");
  doorGotoXY(column + 1, row);
}
}  // namespace

char spinnerPrompt(int column, int row) {
  // The spinner polls instead of waiting in doorReadKey, so it keeps the
  // same watchdogs itself; the carrier is tested during each step too.
  KeyWatch watch;
  keyWatchStart(watch);
  while (!doorKeyWaiting()) {
    keyWatchCarrier();
    keyWatchCheck(watch);
    drawSpinnerFrame(column, row);
    keyWatchSleep(kSpinnerStepMs);
  }
  char key = doorReadKey();
  doorGotoXY(column, row);
  writeCoded("   `B0`%");
  return key;
}
