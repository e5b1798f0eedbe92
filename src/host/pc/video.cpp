#include "host/pc/video.h"

uint8_t videoMemory[kVideoBytes];
uint16_t videoSegment = 0xB800;
bool snowAvoidance = true;

// The host always starts in 80x25 colour text.
int displayModeAtStart() { return 3; }
