#pragma once
// Shows video memory on the sysop's terminal, redrawing only changed cells.

// Draws what changed since the last flush; nothing without a terminal.
void rendererFlush();
// Forgets what the terminal shows, so the next flush draws every cell.
void rendererInvalidate();

// Makes a BEL sound on the terminal at the next flush.
void rendererRingBell();

// Where the drawing goes: the sysop's terminal, or a test's fake.
struct RendererSink {
  void (*write)(const char* bytes, int count);
  void (*size)(int& columns, int& rows);  // the terminal's size now
};
// The next flush clears the terminal and draws every cell that fits.
void rendererAttach(const RendererSink& sink);
void rendererDetach();
// From the SIGWINCH handler: the next flush re-reads the size and redraws.
void rendererNoteResize();

// Leaves the terminal to others: colours reset, cursor shown, autowrap back
// on. The cursor goes to the console cursor (for a child program) or below
// the drawn screen (at the end, so the last screen stays readable). The
// next flush redraws everything.
enum class CursorAfterRelease { AtConsoleCursor, BelowScreen };
void rendererRelease(CursorAfterRelease where);
