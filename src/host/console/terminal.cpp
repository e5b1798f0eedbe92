/*
 * Opens the controlling terminal, puts it in raw mode and gives the renderer the functions that
 * write to it and ask its size. Suspending restores the saved modes but keeps the descriptors
 * open, so resuming only has to set raw mode and redraw. A failed write ends in terminalLost,
 * which detaches the renderer and closes both descriptors; calls to restore, suspend or resume
 * then return at once until terminalOpen succeeds again.
 */
#include "host/console/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/console/renderer.h"

namespace {

int inFd = -1;   // non-blocking, for keys
int outFd = -1;  // blocking, for drawing
bool inUse = false;
bool suspended = false;
termios savedModes;

void writeAll(const char* bytes, int count) {
  while (count > 0 && outFd >= 0) {
    const ssize_t n = write(outFd, bytes, static_cast<size_t>(count));
    // A signal such as SIGWINCH may interrupt the write before any byte has gone; that is no loss
    // of the terminal.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      terminalLost();
      return;
    }
    bytes += n;
    count -= static_cast<int>(n);
  }
}

void querySize(int& columns, int& rows) {
  winsize size = {};
  // A size of 0 by 0 stands for unknown, and the renderer then assumes the PC's screen.
  if (outFd < 0 || ioctl(outFd, TIOCGWINSZ, &size) != 0) size = {};
  columns = size.ws_col;
  rows = size.ws_row;
}

// Runs in signal context, so it only sets a flag that the next flush reads.
void onWindowChange(int) { rendererNoteResize(); }

void setRawMode() {
  // Starts from savedModes, so openDescriptors must have filled them first.
  termios modes = savedModes;
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~OPOST;
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);  // Ctrl-C is a key
  modes.c_cflag &= ~(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(outFd, TCSANOW, &modes);
}

void closeDescriptors() {
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  inFd = outFd = -1;
}

// The line is our controlling terminal when its session is ours.
bool isControllingTerminal(int fd) {
  if (fd < 0 || !isatty(fd)) return false;
  const pid_t session = tcgetsid(fd);
  return session != -1 && session == getsid(0);
}

const char* openDescriptors(int lineFd) {
  if (isControllingTerminal(lineFd)) return "the controlling terminal is the caller's line";
  outFd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  // A second open, because O_NONBLOCK belongs to the open file: a duplicate of outFd would make
  // drawing non-blocking too.
  inFd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (outFd < 0 || inFd < 0) return "there is no controlling terminal";
  if (tcgetattr(outFd, &savedModes) != 0) return "the controlling terminal has no terminal modes";
  return nullptr;
}

}  // namespace

std::string terminalOpen(ConsoleMode mode, int lineFd) {
  if (inUse || mode == ConsoleMode::None) return {};
  if (const char* problem = openDescriptors(lineFd)) {
    closeDescriptors();
    return mode == ConsoleMode::Tty ? problem : "";
  }
  setRawMode();
  struct sigaction action = {};
  action.sa_handler = onWindowChange;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
  // Attaching asks for the size at once, so outFd must be open by now.
  rendererAttach({writeAll, querySize});
  inUse = true;
  suspended = false;
  return {};
}

bool terminalInUse() { return inUse; }

int terminalInputFd() { return inUse && !suspended ? inFd : -1; }

void terminalRestore() {
  if (!inUse) return;
  rendererRelease(CursorAfterRelease::BelowScreen);
  // The release above may have failed to write and closed outFd through terminalLost.
  if (outFd >= 0) tcsetattr(outFd, TCSANOW, &savedModes);
  terminalLost();
}

void terminalSuspend() {
  if (!inUse || suspended) return;
  rendererFlush();
  rendererRelease(CursorAfterRelease::AtConsoleCursor);
  if (outFd >= 0) tcsetattr(outFd, TCSANOW, &savedModes);
  suspended = true;
}

void terminalResume() {
  if (!inUse || !suspended) return;
  suspended = false;
  setRawMode();
  rendererNoteResize();  // the child may have seen the window change
  rendererFlush();
}

void terminalLost() {
  if (!inUse) return;
  inUse = false;
  rendererDetach();
  closeDescriptors();
}
