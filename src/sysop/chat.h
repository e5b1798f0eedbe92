#pragma once
// Chat between the sysop and the caller.

#include <cstdint>

#include "base/str255.h"

enum class ChatSide { Sysop, Caller };

extern bool chatActive;

void chatMode();
void chatWrapWord(Str255& line, Str255& rest, char key);
void chatScroll(ChatSide side);
void chatPutChar(char key);
