#pragma once
// Building the coded lines that make up the game's fixed screens.

#include "base/str255.h"

// CP437 box, block and shade characters of the screens.
namespace glyph {
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleVertical = '\xBA';
constexpr char kDoubleDownRight = '\xC9';
constexpr char kDoubleDownLeft = '\xBB';
constexpr char kDoubleUpRight = '\xC8';
constexpr char kDoubleUpLeft = '\xBC';
constexpr char kDoubleTeeDown = '\xCB';
constexpr char kDoubleTeeUp = '\xCA';
constexpr char kDoubleTeeRight = '\xCC';
constexpr char kDoubleTeeLeft = '\xB9';
constexpr char kDoubleCross = '\xCE';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kSingleVertical = '\xB3';
constexpr char kSingleDownRight = '\xDA';
constexpr char kSingleDownLeft = '\xBF';
constexpr char kSingleUpRight = '\xC0';
constexpr char kSingleUpLeft = '\xD9';
constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalf = '\xDF';
constexpr char kLowerHalf = '\xDC';
constexpr char kLeftHalf = '\xDD';
constexpr char kRightHalf = '\xDE';
constexpr char kLightShade = '\xB0';
constexpr char kMediumShade = '\xB1';
constexpr char kDarkShade = '\xB2';
}  // namespace glyph

// Appends the colour codes, then count copies of ch.
void appendRun(Str255& line, const char* colours, char ch, int count);
