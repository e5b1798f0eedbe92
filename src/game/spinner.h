#pragma once
// The spinning prompt that waits for a key on the menus.

#include <cstdint>

extern int16_t spinnerPhase;

// Draws the spinner at (column, row) once a second until a key arrives,
// with the watchdogs of a key wait; returns the key.
char spinnerPrompt(int column, int row);
