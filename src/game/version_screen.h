#pragma once
// The screens that name the game and its makers: at the start, with the
// host the program runs under, and at the end.

void versionScreen();
void exitScreen();
