"""The web page in headless Chromium (Debian's chromium and chromium-driver,
driven by python3-selenium): a caller plays one game to the end, reading the
screen through the page's own terminal, and sees the lit digits, the score
table and the menu again; the board, in screenshots at several window sizes
and pixel ratios, is the VGA font's glyphs pixel for pixel at a whole scale,
and holds still. Saves a screenshot of the board."""

import gzip
import io
import os
import sys
import time
import unittest

from PIL import Image

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from chromium import chromium
from game_host import GameHost

HOST_BINARY, DOOR_BINARY = (os.path.abspath(path) for path in sys.argv[1:3])
SCREENSHOT = os.path.abspath(sys.argv[3])
VGA_FONT = sys.argv[4]
STEP_SECONDS = 60
LEVELS = 2

# Per pixel ratio, window sizes and the scale each must take (screen pixels
# per font pixel: the largest that fits and draws whole pixels). At 1.5, a
# 16 px font would draw 1.5 screen pixels per font pixel; 32 px draws 3.
SCALES = [
    (1, [((900, 700), 1), ((2000, 1400), 3), ((1400, 1000), 2)]),
    (2, [((900, 700), 2)]),
    (1.5, [((1400, 1000), 3)]),
]

# Watches the terminal after every character it takes (a face that goes
# dark and lights again can come in one frame): the turn label on row 22 and
# each key face that lights (shows its digit) during the computer's turn.
WATCH_BOARD = """
const terminal = window.parrotone.terminal;
const faces = {1: [26, 18], 2: [40, 18], 3: [54, 18], 4: [26, 14], 5: [40, 14],
               6: [54, 14], 7: [26, 10], 8: [40, 10], 9: [54, 10]};
const cell = (x, y) => terminal.buffer.active.getLine(y - 1).getCell(x - 1).getChars();
window.board = {turn: '', sequence: '', lit: {}};
const watch = () => {
  const label = terminal.buffer.active.getLine(21).translateToString(false, 31, 48);
  if (label === "(Computer's Turn)" && board.turn !== 'computer') { board.turn = 'computer'; board.sequence = ''; }
  if (label === '   (Your Turn)   ') board.turn = 'caller';
  for (const digit in faces) {
    const lit = cell(...faces[digit]) === digit;
    if (lit && !board.lit[digit] && board.turn === 'computer') board.sequence += digit;
    board.lit[digit] = lit;
  }
};
const write = terminal.write.bind(terminal);
terminal.write = (data, done) => {
  for (const character of data) write(character, watch);
  if (done) write('', done);
};
"""

# Each cell's CP437 byte (the page's own decoding, reversed), where the
# screen lies in the page, and the cursor.
SCREEN_CELLS = """
const terminal = window.parrotone.terminal, buffer = terminal.buffer.active;
const rows = [];
for (let y = 0; y < 25; ++y) {
  const line = buffer.getLine(y), row = [];
  for (let x = 0; x < 80; ++x) row.push(CP437.encode(line.getCell(x).getChars() || ' ')[0]);
  rows.push(row);
}
const screen = document.querySelector('.xterm-screen').getBoundingClientRect();
return {rows, left: screen.left, top: screen.top, ratio: devicePixelRatio,
        scale: window.parrotone.scale, cursor: [buffer.cursorX, buffer.cursorY]};
"""

AFTER_TWO_FRAMES = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(done));
"""


def vga_glyphs(path):
    """The 256 glyphs of a PSF 1 font of 8x16 in CP437 order, 16 row bytes each."""
    with gzip.open(path) as f:
        data = f.read()
    if data[:2] != b"\x36\x04" or data[3] != 16:
        raise ValueError(f"{path} is not an 8x16 PSF 1 font")
    return [data[4 + 16 * code:4 + 16 * (code + 1)] for code in range(256)]


def cells_unlike_their_glyph(screenshot, cells, glyphs):
    """The cells (but the cursor's) whose pixels are not their glyph's, each
    font pixel a square of scale x scale: the glyph's pixels must be one
    colour and the rest another."""
    image = Image.open(io.BytesIO(screenshot)).convert("RGB")
    pixels = image.load()
    scale = int(cells["scale"])
    left, top = round(cells["left"] * cells["ratio"]), round(cells["top"] * cells["ratio"])
    unlike = []
    for y, row in enumerate(cells["rows"]):
        for x, code in enumerate(row):
            if [x, y] == cells["cursor"]:
                continue
            colours = (set(), set())
            for py in range(16 * scale):
                bits = glyphs[code][py // scale]
                for px in range(8 * scale):
                    colour = pixels[left + x * 8 * scale + px, top + y * 16 * scale + py]
                    colours[bits >> (7 - px // scale) & 1].add(colour)
            if len(colours[0]) > 1 or len(colours[1]) > 1 or (colours[1] and colours[0] == colours[1]):
                unlike.append((x + 1, y + 1, hex(code)))
    return unlike


SCREEN_TEXT = """
const buffer = window.parrotone.terminal.buffer.active;
const rows = [];
for (let y = 0; y < 25; ++y) rows.push(buffer.getLine(y).translateToString(true));
return rows.join('\\n');
"""


class BrowserGameTest(unittest.TestCase):
    def setUp(self):
        self.host = GameHost(HOST_BINARY, DOOR_BINARY, nodes=len(SCALES))
        self.addCleanup(self.host.stop)
        self.browser = None
        self.addCleanup(self.close_browser)

    def open_browser(self, device_pixel_ratio=1, width=900, height=700):
        self.close_browser()
        self.browser = chromium(width, height, device_pixel_ratio)

    def close_browser(self):
        if self.browser:
            self.browser.quit()
            self.browser = None

    def screen(self):
        return self.browser.execute_script(SCREEN_TEXT)

    def wait_until(self, what, check):
        deadline = time.monotonic() + STEP_SECONDS
        while time.monotonic() < deadline:
            if check():
                return
            time.sleep(0.02)
        self.fail(f"no {what} on the screen ({self.board()}):\n{self.screen()}\n"
                  f"the page's status line: {self.status_line()}\n"
                  f"the host's log:\n{self.host.log_text()}")

    def status_line(self):
        return self.browser.execute_script("return document.getElementById('status').textContent;")

    def wait_for_text(self, text):
        self.wait_until(repr(text), lambda: text in self.screen())

    def type(self, keys):
        self.browser.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea").send_keys(keys)

    def board(self):
        return self.browser.execute_script("return window.board || null;")

    def call_to_the_menu(self, name):
        self.browser.get(self.host.url)
        self.wait_until("terminal", lambda: self.browser.execute_script("return !!window.parrotone;"))
        self.browser.execute_script(WATCH_BOARD)
        self.wait_for_text("What is your name?")
        self.type(name + Keys.ENTER)
        self.wait_for_text("= pause =")
        self.assertIn("Parrotone v1.0.", self.screen())
        self.type(Keys.ENTER)
        self.wait_for_text("-=OPTIONS MENU=-")

    def test_the_board_in_vga_glyphs_at_whole_scales(self):
        glyphs = vga_glyphs(VGA_FONT)
        for ratio, windows in SCALES:
            self.open_browser(ratio)
            self.call_to_the_menu(f"Caller At {ratio}")
            self.type("4")
            self.wait_for_text("(Your Turn)")
            for size, scale in windows:
                with self.subTest(ratio=ratio, window=size):
                    self.browser.set_window_size(*size)
                    self.wait_until(f"scale {scale}", lambda: self.browser.execute_script(
                        "return window.parrotone.scale;") == scale)
                    self.browser.execute_async_script(AFTER_TWO_FRAMES)
                    first = self.browser.get_screenshot_as_png()
                    cells = self.browser.execute_script(SCREEN_CELLS)
                    time.sleep(0.6)
                    self.assertTrue(first == self.browser.get_screenshot_as_png(),
                                    "the screen changed while the game waited (a blinking cursor?)")
                    self.assertEqual(cells_unlike_their_glyph(first, cells, glyphs), [])

    def test_a_game_played_in_the_page(self):
        self.open_browser(width=1400, height=1000)  # the screenshot at twice the PC's size
        self.call_to_the_menu("Browser Caller")
        rows = self.screen().split("\n")
        self.assertEqual(rows[7][18], "╔", "the menu's frame, CP437 decoded")
        self.type("4")
        for level in range(1, LEVELS + 2):
            self.wait_until(f"caller's turn at level {level}",
                            lambda: self.board()["turn"] == "caller" and len(self.board()["sequence"]) == level)
            sequence = self.board()["sequence"]
            if level == 2:
                self.browser.save_screenshot(SCREENSHOT)
            if level > LEVELS:
                self.type(str(int(sequence[0]) % 9 + 1))  # a wrong digit ends the game
                break
            self.browser.execute_script("window.board.turn = '';")
            self.type(sequence)
        self.wait_for_text("(PRESS ENTER)")
        self.type(Keys.ENTER)
        self.wait_for_text("USERNAME")
        self.assertRegex(self.screen(), r"BROWSER CALLER +%d" % LEVELS)
        self.type(Keys.ENTER)
        self.wait_for_text("(4) Play Parrotone!")
        self.type("3")
        self.wait_until("closed line", lambda: "connection has closed" in
                        self.browser.find_element(By.ID, "status").text)
        self.assertRegex(self.host.log_text(), r"node 1: web connection from 127\.0\.0\.1:\d+\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
