"""The web page in headless Chromium (Debian's chromium and chromium-driver,
driven by python3-selenium): a caller plays one game to the end, reading the
screen through the page's own terminal, and sees the lit digits, the score
table and the menu again. Saves a screenshot of the board."""

import os
import sys
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from game_host import GameHost

HOST_BINARY, DOOR_BINARY = (os.path.abspath(path) for path in sys.argv[1:3])
SCREENSHOT = os.path.abspath(sys.argv[3])
STEP_SECONDS = 60
LEVELS = 2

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

SCREEN_TEXT = """
const buffer = window.parrotone.terminal.buffer.active;
const rows = [];
for (let y = 0; y < 25; ++y) rows.push(buffer.getLine(y).translateToString(true));
return rows.join('\\n');
"""


def chromium():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=900,700"]:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class BrowserGameTest(unittest.TestCase):
    def setUp(self):
        self.host = GameHost(HOST_BINARY, DOOR_BINARY, nodes=1)
        self.browser = chromium()

    def tearDown(self):
        self.browser.quit()
        self.host.stop()

    def screen(self):
        return self.browser.execute_script(SCREEN_TEXT)

    def wait_until(self, what, check):
        deadline = time.monotonic() + STEP_SECONDS
        while time.monotonic() < deadline:
            if check():
                return
            time.sleep(0.02)
        self.fail(f"no {what} on the screen ({self.board()}):\n{self.screen()}")

    def wait_for_text(self, text):
        self.wait_until(repr(text), lambda: text in self.screen())

    def type(self, keys):
        self.browser.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea").send_keys(keys)

    def board(self):
        return self.browser.execute_script("return window.board || null;")

    def test_a_game_played_in_the_page(self):
        self.browser.get(self.host.url)
        self.wait_until("terminal", lambda: self.browser.execute_script("return !!window.parrotone;"))
        self.browser.execute_script(WATCH_BOARD)
        self.wait_for_text("What is your name?")
        self.type("Browser Caller" + Keys.ENTER)
        self.wait_for_text("= pause =")
        self.assertIn("Parrotone v1.0.", self.screen())
        self.type(Keys.ENTER)
        self.wait_for_text("-=OPTIONS MENU=-")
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
