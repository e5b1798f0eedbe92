/*
 * Feeds bytes to a libvterm terminal and reads its cells back as text, colours and boldness. Input
 * passes through feed, which can add a cursor home after a screen clear; any reply the terminal
 * makes comes back through the static output callback to the function set with onAnswer. The
 * queries read the emulator's current cells, so they reflect everything fed so far.
 */
#include "support/terminal_screen.h"

#include <vterm.h>

TerminalScreen::TerminalScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

void TerminalScreen::feed(const char* bytes, size_t n) {
  // One byte at a time, so that the home goes in directly after the clear and before whatever
  // follows it in the same buffer.
  for (size_t i = 0; i < n; ++i) {
    vterm_input_write(vt_, bytes + i, 1);
    if (!homeOnClear_) continue;
    recent_ += bytes[i];
    // Four bytes are the length of the clear sequence, and keeping them between calls finds one
    // split across two feeds.
    if (recent_.size() > 4) recent_.erase(0, 1);
    if (recent_ == "\x1b[2J") vterm_input_write(vt_, "\x1b[H", 3);
  }
}

void TerminalScreen::output(const char* bytes, size_t n, void* self) {
  auto* screen = static_cast<TerminalScreen*>(self);
  if (screen->answer_) screen->answer_(bytes, n);
}

namespace {
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Three bytes reach up to U+FFFF: U+2588 becomes E2 96 88.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

std::string TerminalScreen::row(int y) const {
  std::string text;
  for (int x = 0; x < columns_; ++x) {
    VTermScreenCell cell;
    // libvterm counts rows and columns from 0 and takes the row first.
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x}, &cell);
    appendUtf8(text, cell.chars[0] ? cell.chars[0] : ' ');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TerminalScreen::at(int x, int y) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
  std::string text;
  appendUtf8(text, cell.chars[0] ? cell.chars[0] : ' ');
  return text;
}

bool TerminalScreen::contains(const std::string& text) const {
  for (int y = 1; y <= rows_; ++y)
    if (row(y).find(text) != std::string::npos) return true;
  return false;
}

int TerminalScreen::background(int x, int y) const { return look(x, y).background; }

TerminalScreen::Look TerminalScreen::look(int x, int y) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
  // Only palette colours have an index; others, the default included, give -1.
  auto index = [](const VTermColor& colour) { return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1; };
  return {cell.chars[0], index(cell.fg), index(cell.bg), cell.attrs.bold != 0};
}
