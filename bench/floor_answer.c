/* The latency floor: the least a program can do to answer a caller's byte
 * on descriptor FD. It blocks in read() and writes one byte back for each
 * byte read, until the line closes.
 *
 *   floor_answer FD
 */
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int fd = argc > 1 ? atoi(argv[1]) : 0;
  char byte;
  while (read(fd, &byte, 1) == 1)
    if (write(fd, &byte, 1) != 1) return 1;
  return 0;
}
