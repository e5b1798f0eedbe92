// Time to write the program's full screens through the colour-code writer
// to the local screen.

#include <chrono>
#include <cstdio>
#include <ctime>

#include "door/startup.h"
#include "game/screens.h"
#include "host/pc/console.h"
#include "host/real_backend.h"

namespace {

constexpr int kRounds = 2000;

struct NamedScreen {
  const char* name;
  void (*draw)();
};

struct Cost {
  double wallUs, cpuUs;
};

// Wall time includes the host's idle waits, which a screen's status-bar
// clock readings can fall into; CPU time is the writing itself.
Cost costPerDraw(void (*draw)()) {
  const auto wallStart = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  for (int i = 0; i < kRounds; ++i) draw();
  const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
  return {wall.count() * 1e6 / kRounds, cpu * 1e6 / kRounds};
}

}  // namespace

int main() {
  installRealBackend();
  doorInstallHooks();  // the status bar is redrawn on every clear, as in the door
  conWindow(1, 1, 80, 23);
  const NamedScreen screens[] = {{"drawMenuFrame", drawMenuFrame},
                                 {"drawBoard", drawBoard},
                                 {"drawScoreFrame", drawScoreFrame},
                                 {"drawMissedScreen", drawMissedScreen}};
  for (const NamedScreen& screen : screens) {
    const Cost cost = costPerDraw(screen.draw);
    std::printf("%-17s %8.1f us CPU, %8.1f us wall per screen to the local screen\n", screen.name, cost.cpuUs,
                cost.wallUs);
  }
  return 0;
}
