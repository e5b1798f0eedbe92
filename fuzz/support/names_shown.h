#pragma once
// Where a caller's name reaches: the status bar, the caller-field macros and
// the score table, on a remote call with ANSI. A name can change colours
// there and nothing else, and the checks say so: the run returns after the
// table's one key (no name waited for a key), nothing beeps, the status bar
// stays in place with no control byte on it, and the caller's line carries
// no clear but the table's own and no control byte but CR, LF and the
// program's own ESC sequences.

#include <string>

#include "support/virtual_pc.h"

// Types the table's key at once.
void prepareNamesShown(VirtualPcSetup& setup);

// Runs on the door record as it is (a reader has just filled it): opens
// COM1, gives the caller an hour, then draws the bar, writes the macros,
// records a score of 1 in SCORES.DAT and shows the table.
void showNamesOnTheirScreens();

// Checks a run of showNamesOnTheirScreens; beepsBefore counted before it.
void checkNamesChangedColoursOnly(bool returned, int beepsBefore);

// The table alone, on a local call: its key comes late, and the screen is
// taken while the table waits for it. The checks: the run returned, nothing
// beeped, the table's frame was not wiped and no control byte stands in it.
void prepareTableShown(VirtualPcSetup& setup);
void checkTableChangedColoursOnly(bool returned, int beepsBefore);

// True when every control byte is CR, LF or starts one of the program's own
// sequences: ESC "[", digits and semicolons, then "m", "H" or "J".
bool onlyOwnControls(const std::string& bytes);
