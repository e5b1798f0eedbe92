#pragma once
// The watchdogs while the caller holds output with XOFF: a hold counts as a
// wait for a key, so the time limit and the inactivity limit end it with
// their messages, as they end any wait.

// Installs them in the driver's XOFF wait (serial/hold_hooks.h).
void holdWatchInstall();
