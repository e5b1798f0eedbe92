"""parrotone-host out of descriptors: with a descriptor limit it cannot
raise and more silent callers than descriptors, each listener pauses and
logs the episode once, the host does not spin, and once the silent callers
hang up a telnet and a web caller are served again."""

import asyncio
import os
import re
import socket
import sys
import time
import unittest

import websockets

from game_host import GameHost

HOST_BINARY, DOOR_BINARY = (os.path.abspath(path) for path in sys.argv[1:3])
LIMIT = 64
SILENT_CALLERS = 100
WAIT_SECONDS = 30
QUIET_SECONDS = 3
EPISODE = r"{} listener paused: accept: Too many open files \(\d+ descriptors open, {} allowed\)"


def cpu_seconds(pid):
    """User and system time of the process, its threads included."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_until(sock, text):
    received = b""
    sock.settimeout(WAIT_SECONDS)
    while text not in received:
        chunk = sock.recv(4096)
        if not chunk:
            break
        received += chunk
    return received


class OutOfDescriptorsTest(unittest.TestCase):
    def setUp(self):
        self.host = GameHost(HOST_BINARY, DOOR_BINARY, nodes=2 * SILENT_CALLERS, extra=["--per-address=99"],
                             descriptor_limit=LIMIT)
        self.telnet_port = int(self.host.wait_for_log(r"listening on 127\.0\.0\.1:(\d+)").group(1))
        self.silent = []

    def tearDown(self):
        self.hang_up_silent()
        self.host.stop()

    def hang_up_silent(self):
        for sock in self.silent:
            sock.close()
        self.silent = []

    def connect_silent(self, port, n):
        self.silent += [socket.create_connection(("127.0.0.1", port)) for _ in range(n)]

    def test_each_listener_pauses_logs_once_and_serves_again(self):
        self.connect_silent(self.telnet_port, SILENT_CALLERS)
        self.assertTrue(self.host.wait_for_log(EPISODE.format("telnet", LIMIT)), self.host.log_text())
        self.connect_silent(self.host.port, 5)
        self.assertTrue(self.host.wait_for_log(EPISODE.format("web", LIMIT)), self.host.log_text())

        before = cpu_seconds(self.host.process.pid)
        time.sleep(QUIET_SECONDS)
        spent = cpu_seconds(self.host.process.pid) - before
        print(f"host CPU out of descriptors: {spent:.2f} s over {QUIET_SECONDS} s")
        self.assertLess(spent, 0.1 * QUIET_SECONDS, "a listener spins")  # a spin takes a whole core
        log = self.host.log_text()
        for listener in ["telnet", "web"]:
            with self.subTest(listener=listener):
                self.assertEqual(len(re.findall(EPISODE.format(listener, LIMIT), log)), 1, log)

        self.hang_up_silent()
        with socket.create_connection(("127.0.0.1", self.telnet_port)) as telnet:
            self.assertIn(b"What is your name? ", read_until(telnet, b"What is your name? "))

        async def web_call():
            async with websockets.connect(self.host.ws_url, origin=self.host.origin) as ws:
                received = b""
                while b"What is your name? " not in received:
                    received += await asyncio.wait_for(ws.recv(), WAIT_SECONDS)
                return received
        self.assertIn(b"Parrotone, node", asyncio.run(web_call()))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
