#pragma once
// The program's entry.

// The main flow: start-up, version screen, options menu; ends with halt.
[[noreturn]] void parrotoneMain();
