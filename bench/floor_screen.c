/* The start-up floor: a program that writes one screen to descriptor FD
 * and exits. The screen's bytes come from FILE, read before the write as
 * the door reads its files before it draws.
 *
 *   floor_screen FD FILE
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  int fd = atoi(argv[1]);
  int file = open(argv[2], O_RDONLY);
  static char screen[65536];
  ssize_t n = file >= 0 ? read(file, screen, sizeof screen) : -1;
  if (n <= 0) return 1;
  return write(fd, screen, (size_t)n) == n ? 0 : 1;
}
