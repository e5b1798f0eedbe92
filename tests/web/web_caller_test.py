"""A WebSocket caller of parrotone-host, through Debian's python3-websockets:
the page, the Origin check, the frame limit, a caller who reaches the door,
the node limit and a hang-up; the per-address cap, the silence limit and the
orderly stop. A raw socket sends the frames that break the protocol, which
a library client will not."""

import asyncio
import base64
import contextlib
import os
import re
import socket
import struct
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

    def test_request_headers_over_the_limit_get_431(self):
        def status_of(header_bytes):
            with socket.create_connection(("127.0.0.1", self.host.port), timeout=WAIT_SECONDS) as s:
                request = (f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{self.host.port}\r\n"
                           f"X-Filler: {'a' * header_bytes}\r\nConnection: close\r\n\r\n").encode()
                half = len(request) // 2  # the end of the headers comes in a later read
                s.sendall(request[:half])
                time.sleep(0.1)
                s.sendall(request[half:])
                answer = b""
                while b"\r\n" not in answer:
                    data = s.recv(4096)
                    if not data:
                        return None  # closed with no answer
                    answer += data
                return int(answer.split()[1])
        for header_bytes, status in [(6000, 200), (9000, 431), (100000, 431)]:
            with self.subTest(header_bytes=header_bytes):
                self.assertEqual(status_of(header_bytes), status)
        self.assertTrue(self.host.wait_for_log(
            r"web connection from 127\.0\.0\.1:\d+ refused: request headers over 8192 bytes \(HTTP 431\)"))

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
        self.assertTrue(self.host.wait_for_log(
            r"web connection from 127\.0\.0\.1:\d+ closed with status 1009 \(message too big: a message over 1024 bytes\)"))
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


def client_frame(opcode, payload, final=True, reserved_bits=0):
    """A masked frame as a browser sends it."""
    mask = os.urandom(4)
    head = bytes([(0x80 if final else 0) | reserved_bits | opcode])
    if len(payload) < 126:
        head += bytes([0x80 | len(payload)])
    else:
        head += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


class RawCaller:
    """A WebSocket call over a plain socket: the upgrade, then bytes as given."""

    def __init__(self, host):
        self.socket = socket.create_connection(("127.0.0.1", host.port), timeout=WAIT_SECONDS)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall((f"GET /ws HTTP/1.1\r\nHost: 127.0.0.1:{host.port}\r\nUpgrade: websocket\r\n"
                             f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
                             f"Sec-WebSocket-Protocol: parrotone\r\nOrigin: {host.origin}\r\n\r\n").encode())
        self.received = b""
        while b"\r\n\r\n" not in self.received:
            self.read()
        head, self.received = self.received.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise RuntimeError(f"no upgrade: {head!r}")

    def read(self):
        data = self.socket.recv(65536)
        if not data:
            raise ConnectionError("closed with no close frame")
        self.received += data

    def frames(self):
        """The server's frames as (opcode, payload), until its close frame."""
        while True:
            while len(self.received) < 2:
                self.read()
            length, start = self.received[1] & 0x7F, 2
            if length == 126:
                while len(self.received) < 4:
                    self.read()
                length, start = struct.unpack(">H", self.received[2:4])[0], 4
            while len(self.received) < start + length:
                self.read()
            opcode, payload = self.received[0] & 0x0F, self.received[start:start + length]
            self.received = self.received[start + length:]
            yield opcode, payload
            if opcode == 0x8:
                return

    def read_until(self, text):
        seen = b""
        for _, payload in self.frames():
            seen += payload
            if text in seen:
                return
        raise ConnectionError(f"closed before {text!r}")

    def close_status(self):
        """The status and reason of the server's close, answered as the
        protocol asks."""
        *_, (_, payload) = self.frames()
        self.socket.sendall(client_frame(0x8, payload[:2]))
        return struct.unpack(">H", payload[:2])[0], payload[2:].decode()

    def close(self):
        self.socket.close()


class ProtocolViolationTest(unittest.TestCase):
    """Frames that break RFC 6455 close the call with the status it gives,
    and the log says why."""

    # What the caller sends at the name prompt; the status; the log's reason.
    VIOLATIONS = [
        ("a continuation with no message", client_frame(0x0, b"1"), 1002, "protocol error: bad cont"),
        ("a reserved data opcode", client_frame(0x3, b"1"), 1002, "protocol error: bad opc"),
        ("a reserved control opcode", client_frame(0xB, b""), 1002, "protocol error: bad opc"),
        ("reserved bits", client_frame(0x2, b"1", reserved_bits=0x40), 1002, "protocol error: rsv bits"),
        ("a fragmented control frame", client_frame(0x9, b"", final=False), 1002, "protocol error: frag ctl"),
        ("text that is not UTF-8", client_frame(0x1, b"\xc3\x28"), 1007, "invalid payload: bad utf8"),
        ("a message over the limit in fragments",
         client_frame(0x2, b"x" * 600, final=False) + client_frame(0x0, b"x" * 600), 1009,
         "message too big: a message over 1024 bytes"),
    ]

    def setUp(self):
        self.host = GameHost(HOST_BINARY, DOOR_BINARY, nodes=len(self.VIOLATIONS))

    def tearDown(self):
        self.host.stop()

    def test_each_violation_closes_with_its_status_and_a_log_line(self):
        for what, frames, status, reason in self.VIOLATIONS:
            with self.subTest(what):
                caller = RawCaller(self.host)
                port = caller.socket.getsockname()[1]
                try:
                    caller.read_until(b"What is your name? ")
                    caller.socket.sendall(frames)
                    self.assertEqual(caller.close_status()[0], status)
                finally:
                    caller.close()
                self.assertTrue(self.host.wait_for_log(
                    r"web connection from 127\.0\.0\.1:%d closed with status %d \(%s\)\n" % (port, status, re.escape(reason))),
                    self.host.log_text())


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
        self.assertRegex(self.host.log_text(), r"(?s)stopping on SIGTERM: 1 call to end\n.*node 1: call from .* ended")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
