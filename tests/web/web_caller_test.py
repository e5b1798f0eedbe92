"""A WebSocket caller of parrotone-host, through Debian's python3-websockets:
the page, the Origin check, the frame limit, a caller who reaches the door,
the node limit and a hang-up; the per-address cap, the silence limit and the
orderly stop."""

import asyncio
import contextlib
import os
import sys
import time
import unittest
import urllib.error
import urllib.request

import websockets

from game_host import GameHost

HOST_BINARY, DOOR_BINARY = (os.path.abspath(path) for path in sys.argv[1:3])
WAIT_SECONDS = 60
CALL_ENDED = r"node 1: call from 127\.0\.0\.1:\d+ ended"


async def read_until(ws, text):
    """The bytes received up to and including text."""
    received = b""
    while text not in received:
        received += await asyncio.wait_for(ws.recv(), WAIT_SECONDS)
    return received


@contextlib.asynccontextmanager
async def call_at_name_prompt(host):
    """A call from the page's own origin, read up to the host's name prompt."""
    async with websockets.connect(host.ws_url, origin=host.origin) as ws:
        await read_until(ws, b"What is your name? ")
        yield ws


class WebCallerTest(unittest.TestCase):
    def setUp(self):
        self.host = GameHost(HOST_BINARY, DOOR_BINARY, nodes=1, extra=["--web-origin=https://bbs.example.org"])

    def tearDown(self):
        self.host.stop()

    def run_async(self, coroutine):
        return asyncio.run(coroutine)

    def test_serves_the_page_and_its_terminal_only(self):
        page = urllib.request.urlopen(self.host.url).read().decode()
        self.assertIn('<script src="terminal.js">', page)
        for name in ["xterm.js", "xterm.css", "addon-canvas.js", "cp437.js", "terminal.js", "vga-8x16.ttf"]:
            with self.subTest(name=name):
                self.assertEqual(urllib.request.urlopen(self.host.url + name).status, 200)
        for path in ["nothere.html", "%2e%2e/%2e%2e/etc/passwd"]:
            with self.subTest(path=path):
                with self.assertRaises(urllib.error.HTTPError) as refused:
                    urllib.request.urlopen(self.host.url + path)
                self.assertEqual(refused.exception.code, 404)

    def test_refuses_an_upgrade_from_another_page(self):
        async def call(origin):
            async with websockets.connect(self.host.ws_url, origin=origin):
                pass
        for origin in ["http://elsewhere.example", None, f"http://127.0.0.1:{self.host.port + 1}"]:
            with self.subTest(origin=origin):
                with self.assertRaises(websockets.exceptions.InvalidHandshake):
                    self.run_async(call(origin))
        self.assertTrue(self.host.wait_for_log(
            r'web connection from 127\.0\.0\.1:\d+ refused: Origin "http://elsewhere\.example" is not the page\'s own'))
        self.assertNotIn("node 1:", self.host.log_text())

    def test_an_allowed_origin_may_call(self):
        async def call():
            async with websockets.connect(self.host.ws_url, origin="https://bbs.example.org") as ws:
                return await read_until(ws, b"What is your name? ")
        self.assertIn(b"Parrotone, node 1 of 1", self.run_async(call()))

    def test_a_frame_over_the_limit_closes_the_call(self):
        async def call():
            async with call_at_name_prompt(self.host) as ws:
                await ws.send(b"x" * 2000)
                with self.assertRaises(websockets.exceptions.ConnectionClosed) as closed:
                    while True:
                        await asyncio.wait_for(ws.recv(), WAIT_SECONDS)
                return closed.exception.rcvd.code
        self.assertEqual(self.run_async(call()), 1009)
        self.assertTrue(self.host.wait_for_log(CALL_ENDED))

    def test_a_caller_reaches_the_door(self):
        async def call():
            async with websockets.connect(self.host.ws_url, origin=self.host.origin) as ws:
                greeting = await read_until(ws, b"What is your name? ")
                await ws.send(b"Web Caller\r")
                first_screen = await read_until(ws, b"pause")
                return greeting + first_screen
        received = self.run_async(call())
        self.assertIn(b"Parrotone, node 1 of 1", received)
        self.assertIn(b"\x1b[0;1;36;40mParrotone", received)  # the door's version screen, in ANSI colour
        self.assertNotIn(b"\xff", received)  # no telnet negotiation on a web caller's line
        log = self.host.log_text()
        self.assertRegex(log, r"node 1: web connection from 127\.0\.0\.1:\d+\n")
        self.assertRegex(log, r'node 1: 127\.0\.0\.1:\d+ plays as "Web Caller"')

    def test_a_caller_who_closes_the_page_hangs_up(self):
        async def call():
            async with call_at_name_prompt(self.host):
                pass  # and the page closes
        self.run_async(call())
        self.assertTrue(self.host.wait_for_log(CALL_ENDED), "the call's process did not see the hang-up")

    def test_a_caller_past_the_node_limit_is_turned_away(self):
        async def calls():
            async with call_at_name_prompt(self.host) as first:
                async with websockets.connect(self.host.ws_url, origin=self.host.origin) as second:
                    turned_away = await read_until(second, b"call again later.")
                    with self.assertRaises(websockets.exceptions.ConnectionClosed):
                        await asyncio.wait_for(second.recv(), WAIT_SECONDS)
                    return turned_away
        self.assertIn(b"all nodes are busy", self.run_async(calls()))


class WebCallerLimitsTest(unittest.TestCase):
    """The host's limits hold for web callers as for telnet callers."""

    def setUp(self):
        self.host = GameHost(HOST_BINARY, DOOR_BINARY, nodes=4, extra=["--per-address=1", "--silence-limit=1"])

    def tearDown(self):
        self.host.stop()

    def test_one_address_one_call_and_silence_is_let_go(self):
        async def calls():
            async with call_at_name_prompt(self.host) as silent:
                async with websockets.connect(self.host.ws_url, origin=self.host.origin) as second:
                    turned_away = await read_until(second, b"call again later.")
                with self.assertRaises(websockets.exceptions.ConnectionClosed):
                    while True:
                        await asyncio.wait_for(silent.recv(), WAIT_SECONDS)
                return turned_away
        self.assertIn(b"too many connections from your address", asyncio.run(calls()))
        self.assertTrue(self.host.wait_for_log(
            r"web connection from 127\.0\.0\.1:\d+ refused: too many connections from 127\.0\.0\.1 \(1 at once\)"))
        self.assertTrue(self.host.wait_for_log(r"node 1: 127\.0\.0\.1:\d+ refused: sent nothing within 1 s\n"))

    def test_a_stop_tells_the_web_caller_and_closes_the_page(self):
        async def call():
            async with call_at_name_prompt(self.host) as ws:
                await ws.send(b"Web Caller\r")
                await read_until(ws, b"pause")
                started = time.monotonic()
                self.host.process.terminate()
                await read_until(ws, b"The game host is closing.")
                with self.assertRaises(websockets.exceptions.ConnectionClosed):
                    while True:
                        await asyncio.wait_for(ws.recv(), WAIT_SECONDS)
                self.assertEqual(self.host.process.wait(timeout=30), 0)
                return time.monotonic() - started
        self.assertLess(asyncio.run(call()), 2.5)
        self.assertRegex(self.host.log_text(), r"(?s)stopping on SIGTERM: 1 calls to end\n.*node 1: call from .* ended")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
