#pragma once
// Copies between video memory and saved screens, and the replay of a saved
// screen to both sides.

#include <cstdint>

void saveScreen(int x1, int y1, int x2, int y2, uint8_t* buffer);
void restoreScreen(int x1, int y1, int x2, int y2, const uint8_t* buffer);
void replaySavedScreen(const uint8_t* buffer);

// Brings both sides back to a saved full screen: clears them, replays rows
// 1-23 and puts the colour and the cursor position back.
void repaintSavedScreen(const uint8_t* buffer, int cursorX, int cursorY, int fg, int bg);
