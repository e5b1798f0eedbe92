#pragma once
// Set-up shared by the key-input and coded-text scenarios.

// The door's window (rows 1-23, cleared), and the call's time counted from now.
void doorWindow();
