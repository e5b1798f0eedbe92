#pragma once
// A caller of the built door: the files a BBS leaves for the call, and a
// whole game played.

#include <filesystem>
#include <string>

#include "support/loopback_door.h"

// A fresh directory, /tmp/parrotone-<name>-XXXXXX, holding what a BBS
// leaves for Night Owl's call on node 1 at 38400 bps: node1/DOOR.SYS and
// door.cfg. Empty when it cannot be made.
std::filesystem::path makeNodeDir(const std::string& name);

// The digits the door lit for the caller (white on red) in text.
std::string litDigits(const std::string& text);

// A caller plays one game on the built door of the BBS in dir, scoring
// target levels, and leaves it; the test fails if the door does not.
void playOnBbs(const std::string& dir, const std::string& bbsName, const std::string& caller, int target);

// Plays from the version screen's pause to the end of one game, scoring
// target levels, up to the key that leaves the score table; false with the
// reason in why. The caller's line is a LoopbackDoor or an SshClient.
template <typename Line>
bool playGame(Line& door, int target, std::string& why);
// The same up to the key that leaves the missed screen, after which the
// door records the score.
template <typename Line>
bool playToTheMissedScreen(Line& door, int target, std::string& why);
