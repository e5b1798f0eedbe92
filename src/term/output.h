#pragma once
// Everything shown goes through here: to the local emulator first, then to
// the caller on a remote call. Nothing is buffered.

#include <cstdint>

#include "base/attribute.h"
#include "base/str255.h"

void doorWrite(const Str255& text);
void doorWriteLn(const Str255& text);
void doorBell();
void doorSetColor(int fg, int bg);
int doorForeground();
int doorBackground();
void doorClearScreen();
void doorGotoXY(int column, int row);
Str255 ansiColorSequence(Attribute attribute);
void localSetColor(int fg, int bg);
