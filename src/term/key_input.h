#pragma once
// Every key the program waits for, with the carrier, time and inactivity
// watchdogs.

#include <cstdint>

char doorReadKey();
bool doorKeyWaiting();
int16_t waitRemoteByte(int16_t seconds);
bool detectAnsi();
