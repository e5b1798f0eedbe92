#pragma once
// The program's entry, the version screen and the menus.

#include <cstdint>

extern int16_t spinnerPhase;

// The main flow: start-up, version screen, options menu; ends with halt.
[[noreturn]] void parrotoneMain();
char spinnerPrompt(int column, int row);
void versionScreen();
[[noreturn]] void optionsMenu();
void instructionsScreen();
void productInfoScreen();
void exitScreen();
