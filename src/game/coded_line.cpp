/*
 * Builds coded lines run by run; an empty colour string continues in the preceding colours.
 */
#include "game/coded_line.h"

void appendRun(Str255& line, const char* colours, char ch, int count) {
  line.append(colours);
  for (int i = 0; i < count; ++i) line.append(ch);
}
