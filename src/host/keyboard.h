#pragma once
// The local keyboard as a PC's: ordinary keys as their character, extended
// keys as 0 followed by the PC scan code.

// True when a key is waiting; does not consume it.
bool kbdPressed();
// Waits for and returns one key.
char kbdRead();

// Puts a key code into the keyboard buffer (the virtual PC types this way).
void kbdQueuePush(char code);

// PC scan codes of the extended keys the program acts on.
namespace scan {
constexpr char kAltD = 32;
constexpr char kF1 = 59;
constexpr char kF6 = 64;
constexpr char kF7 = 65;
constexpr char kF9 = 67;
constexpr char kF10 = 68;
constexpr char kHome = 71;
}  // namespace scan
