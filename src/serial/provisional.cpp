// PROVISIONAL: stands in until the UART driver lands.
#include "serial/com_port.h"

ComPort comPort;
void comOpen(int) {}
void comClose() {}
void comConfigure(int32_t, int, int, int) {}
void comSetSpeed(int32_t) {}
void comSetLineFormat(int, int, int) {}
void comSetFifo(int) {}
bool comCharReady() { return false; }
// Carrier reads as present, so a watch for its loss never fires.
bool comCarrier() { return true; }
// The UART driver gives the same value for an empty ring.
uint8_t comReadByte() { return 0xFF; }
void comSendByte(uint8_t) {}
void comSend(const Str255&) {}
void comReceiveInterrupt() {}
