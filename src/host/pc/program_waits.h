#pragma once
// What the devices see of the program's polling, told to the backend's
// idle loop, and the moment the lines send what the program wrote: the
// program waits. It waits when it polls the keyboard, sleeps or ends, and
// when two polls in a row find nothing new with no work between them (the
// send loop reads the clock once per byte, but a register write follows).

// A poll found nothing new.
void pollFoundNothing();
// The program is doing work rather than waiting.
void programWorked();
// The program waits now: every line sends what it holds.
void programWaits();

// For devices that hold output until the program waits.
void addWaitFlush(void (*flush)());
