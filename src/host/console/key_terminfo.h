#pragma once
// The key sequences that the terminfo entry of $TERM names.

#include "host/console/key_decoder.h"

// Adds the entry's function, cursor and editing keys to the decoder. Does
// nothing when $TERM has no entry or the terminfo library cannot be loaded.
void addTerminfoSequences(KeyDecoder& decoder, int terminalFd);
