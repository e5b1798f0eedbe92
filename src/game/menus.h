#pragma once
// The options menu and the panels it opens.

[[noreturn]] void optionsMenu();
void instructionsScreen();
void productInfoScreen();
