// Time to write the program's full screens through the colour-code writer
// to the local screen.

#include <chrono>
#include <cstdio>

#include "host/console.h"
#include "game/screens.h"

namespace {

constexpr int kRounds = 2000;

struct NamedScreen {
  const char* name;
  void (*draw)();
};

double microsecondsPerDraw(void (*draw)()) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) draw();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kRounds;
}

}  // namespace

int main() {
  conWindow(1, 1, 80, 23);
  const NamedScreen screens[] = {{"drawMenuFrame", drawMenuFrame},
                                 {"drawBoard", drawBoard},
                                 {"drawScoreFrame", drawScoreFrame},
                                 {"drawMissedScreen", drawMissedScreen}};
  for (const NamedScreen& screen : screens)
    std::printf("%-17s %8.1f us per screen to the local screen\n", screen.name, microsecondsPerDraw(screen.draw));
  return 0;
}
