// PROVISIONAL: stands in until the virtual PC lands.
#include "support/scenario.h"

// Every row is 80 blanks, even for a y outside the screen.
std::string Screen::row(int) const { return std::string(80, ' '); }
std::string Screen::text(int x1, int x2, int) const { return std::string(x2 - x1 + 1, ' '); }
bool Screen::contains(const std::string&) const { return false; }
std::string ScenarioResult::readFile(const std::string&) const { return {}; }
bool ScenarioResult::fileExists(const std::string&) const { return false; }
// Runs nothing: the result keeps its defaults, with exitCode -1, crashed false and an empty dir.
ScenarioResult runScenario(const Scenario&) { return {}; }
void scenarioReport(const std::string&) {}
