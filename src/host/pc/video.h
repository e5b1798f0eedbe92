#pragma once
// Text video memory of the emulated colour adapter: 80 x 25 cells, each a
// character byte followed by an attribute byte, row after row.

#include <cstdint>

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kVideoBytes = kScreenColumns * kScreenRows * 2;

// The local screen's truth. The renderer shows it on the sysop's terminal.
extern uint8_t videoMemory[kVideoBytes];

// 0xB800 on a colour adapter, 0xB000 when the start mode is monochrome.
// There is one video memory either way; the value is kept for the program.
extern uint16_t videoSegment;

// Snow avoidance: direct screen writes wait for the display's retrace.
extern bool snowAvoidance;

// The text mode in force when the program started (3 colour, 7 monochrome).
int displayModeAtStart();

// Byte offset of the cell at column x, row y (both from 1).
constexpr int videoOffset(int x, int y) { return (y - 1) * kScreenColumns * 2 + (x - 1) * 2; }
