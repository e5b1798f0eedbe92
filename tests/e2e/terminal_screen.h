#pragma once
// The terminal emulator of the tests lives in the shared test support.
#include "support/terminal_screen.h"
