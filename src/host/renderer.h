#pragma once
// Shows video memory on the sysop's terminal, redrawing only changed cells.

// Draws what changed since the last flush; nothing without a terminal.
void rendererFlush();
// Forgets what the terminal shows, so the next flush draws every cell.
void rendererInvalidate();

// Makes a BEL sound on the terminal at the next flush.
void rendererRingBell();
