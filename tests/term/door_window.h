#pragma once
// Set-up shared by the terminal tests.

// The door's window (rows 1-23, cleared), and the call's time counted from now.
void doorWindow();

// The whole screen cleared in grey on black, then the door's window (rows
// 1-23), with no escape sequence begun.
void clearedDoorScreen();
