#pragma once
// Writing every byte of a buffer to a descriptor, through short writes and
// interrupted ones.

#include <cstddef>

// False with errno set when not every byte could be written (ENOSPC when
// the descriptor took none).
bool writeAll(int fd, const void* data, size_t size);
